import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// A row of segments on a strip; the highlight slides from the old choice to the new one.
// `options` is a list of {value, title}; pressing a segment writes its value to `selection`, and the lens slides
// there with the selection spring. A change of `selection` made elsewhere carries no animation of this control:
// the lens goes to the new segment at once.
Item {
    id: root

    property var options: []
    property var selection
    property color tint: Theme.primary
    property bool small: false

    readonly property int selectedIndex: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === selection)
                return i;
        return -1;
    }
    readonly property Item selectedSegment: selectedIndex >= 0 && selectedIndex < segments.count
                                            ? segments.itemAt(selectedIndex) : null
    // True only while a press writes the selection and a lens is already shown: the first highlight is placed,
    // not slid in from nowhere.
    property bool sliding: false

    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    opacity: enabled ? 1 : 0.45

    StripBackground {
        anchors.fill: parent
    }

    Lens {
        objectName: "lens"
        visible: root.selectedSegment !== null
        tint: root.tint
        x: root.selectedSegment ? row.x + root.selectedSegment.x : 0
        y: row.y
        width: root.selectedSegment ? root.selectedSegment.width : 0
        height: row.height

        Behavior on x {
            enabled: root.sliding
            NumberAnimation {
                duration: Theme.curves.selection.duration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curves.selection.curve
            }
        }
        Behavior on width {
            enabled: root.sliding
            NumberAnimation {
                duration: Theme.curves.selection.duration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curves.selection.curve
            }
        }
    }

    Row {
        id: row
        x: 2
        y: 2
        spacing: 2

        Repeater {
            id: segments
            model: root.options

            T.AbstractButton {
                id: segment
                readonly property bool selected: index === root.selectedIndex
                implicitWidth: title.implicitWidth + 2 * (root.small ? 8 : 10)
                implicitHeight: root.small ? 20 : 24
                enabled: root.enabled
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.selected: selected
                onClicked: {
                    root.sliding = root.selectedSegment !== null;
                    Layouts.select(root, modelData.value);
                    root.sliding = false;
                }

                PlainText {
                    id: title
                    anchors.centerIn: parent
                    text: modelData.title
                    font.pixelSize: root.small ? 11 : 12
                    font.weight: Font.Medium
                    color: segment.selected ? Theme.primary : Theme.secondary
                }
            }
        }
    }
}
