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
    /// What the bar measures (an app's id, say). When it changes, the fill shows the new thing's share at once:
    /// it is another thing's share, not a move.
    property string key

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

            // The key changed in this turn of the event loop: changes land at once until it ends.
            property bool fresh: false

            width: motion.width
            height: 3
            radius: 1.5
            color: root.color

            // The spring is shown a device pixel at a time: between pixels nothing is drawn.
            MeterMotion { id: motion }

            function land() {
                motion.land(target);
            }
            Connections {
                target: root
                function onKeyChanged() {
                    fill.fresh = true;
                    fill.land();
                    Qt.callLater(() => { fill.fresh = false; });
                }
            }
            onTargetChanged: {
                if (fresh) {
                    land();
                    return;
                }
                const scale = Screen.devicePixelRatio || 1;
                const curve = Theme.meterCurve(Math.abs(target - width) * scale);
                if (curve.duration <= 0 || !fill.Window.window) {
                    land();
                    return;
                }
                motion.move(target, curve, scale);
            }
            Component.onCompleted: land()
        }
    }

    PlainText {
        Layout.minimumWidth: root.fixedBar ? 34 : 46
        text: root.text
        font.pixelSize: 11
        horizontalAlignment: Text.AlignLeft
    }
}
