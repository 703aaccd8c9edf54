import QtQuick
import Tavrix.UI

// A segmented choice whose segments each show a small dark picture and a name. `options` is a list of
// {value, name}; `picture` is drawn with `value` set to the option's value. A click reports the option's
// value through `picked` (also when it is already selected); the owner stores it.
Item {
    id: root

    property var options: []
    property var selection
    property Component picture: null

    signal picked(var value)

    implicitHeight: 34

    // Each segment takes what its picture and whole name need, and the room left over is shared equally; only
    // when the row holds less than they all need do they shrink, each in proportion.
    function segmentWidth(index) {
        const n = Math.max(1, root.options.length);
        const room = root.width - 4 - 2 * (n - 1);
        let total = 0;
        const needs = [];
        for (let i = 0; i < n; ++i) {
            const item = segments.count === n ? segments.itemAt(i) : null;
            if (!item)
                return room / n;
            needs.push(item.need);
            total += item.need;
        }
        if (total <= 0)
            return room / n;
        if (total >= room)
            return room * needs[index] / total;
        return needs[index] + (room - total) / n;
    }

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.06)
    }

    Row {
        x: 2
        y: 2
        spacing: 2

        Repeater {
            id: segments
            model: root.options

            delegate: Item {
                id: segment

                required property var modelData
                required property int index
                readonly property bool selected: modelData.value === root.selection

                objectName: "segment-" + modelData.value
                // What the picture and the whole name take, in the bolder weight a selected name has.
                readonly property real need: frame.width + 8 + Math.ceil(boldMetrics.advanceWidth) + 1 + 12
                width: root.segmentWidth(index)
                height: 30
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.name
                Accessible.checked: selected

                Chosen {
                    anchors.fill: parent
                    radius: 7
                    on: segment.selected
                }

                // Kept inside its segment: the name gives way (elided) before the picture does.
                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, segment.width - 12)
                    spacing: 8

                    Rectangle {
                        id: frame
                        anchors.verticalCenter: parent.verticalCenter
                        width: pictureLoader.implicitWidth + 12
                        height: 20
                        radius: 5
                        color: "black"
                        clip: true

                        Loader {
                            id: pictureLoader
                            anchors.centerIn: parent
                            sourceComponent: root.picture
                            property var value: segment.modelData.value
                        }
                    }

                    PlainText {
                        id: name
                        anchors.verticalCenter: parent.verticalCenter
                        // The whole name in the weight it is drawn in (a selected name is bolder than the one
                        // its width was first taken for).
                        width: Math.min(Math.ceil(nameMetrics.advanceWidth) + 1, segment.width - 12 - frame.width - 8)
                        elide: Text.ElideRight
                        text: segment.modelData.name
                        font.pixelSize: 13
                        font.weight: segment.selected ? Font.DemiBold : Font.Normal
                        color: segment.selected ? Theme.primary : Theme.secondary
                        TextMetrics {
                            id: nameMetrics
                            font: name.font
                            text: name.text
                        }
                        TextMetrics {
                            id: boldMetrics
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            text: name.text
                        }
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.picked(segment.modelData.value)
                }
            }
        }
    }
}
