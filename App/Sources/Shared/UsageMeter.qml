import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// A label, a thin usage bar and the value as text. Without `bar` the bar takes the width left over.
RowLayout {
    id: root

    property string label
    property string text
    property real fraction: 0
    property color color: Theme.primary
    property var bar: undefined

    readonly property bool fixedBar: bar !== undefined && bar !== null

    spacing: 4

    PlainText {
        text: root.label
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: root.color
    }

    Item {
        id: barBox
        Layout.fillWidth: !root.fixedBar
        Layout.preferredWidth: root.fixedBar ? root.bar : 40
        Layout.alignment: Qt.AlignVCenter
        implicitHeight: 3

        Rectangle {
            anchors.fill: parent
            radius: 1.5
            color: Theme.primary
            opacity: 0.1
        }
        Rectangle {
            height: 3
            radius: 1.5
            color: root.color
            width: Layouts.meterFill(barBox.width, root.fraction)

            Behavior on width {
                NumberAnimation {
                    duration: Theme.curves.meter.duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.curves.meter.curve
                }
            }
        }
    }

    PlainText {
        Layout.minimumWidth: root.fixedBar ? 34 : 46
        text: root.text
        font.pixelSize: 11
        horizontalAlignment: Text.AlignLeft
    }
}
