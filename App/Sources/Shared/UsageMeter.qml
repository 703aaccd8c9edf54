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
            id: fill
            objectName: "meterFill"

            // The fill's end; a change springs there, as briefly as its distance in pixels shows.
            readonly property real target: Layouts.meterFill(barBox.width, root.fraction)

            height: 3
            radius: 1.5
            color: root.color

            onTargetChanged: {
                const pixels = Math.abs(target - width) * (Screen.devicePixelRatio || 1);
                const motion = Theme.meterCurve(pixels);
                spring.stop();
                if (motion.duration <= 0 || !fill.Window.window) {
                    width = target;
                    return;
                }
                spring.duration = motion.duration;
                spring.easing.bezierCurve = motion.curve;
                spring.from = width;
                spring.to = target;
                spring.start();
            }
            Component.onCompleted: width = target

            NumberAnimation {
                id: spring
                target: fill
                property: "width"
                easing.type: Easing.BezierSpline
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
