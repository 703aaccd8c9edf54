import QtQuick
import Tavrix.UI

// The output volume as a slider over 0…1 in the Sound colour, written to the app model as it moves.
Item {
    id: root

    property var monitor: null
    property real value: 0.5
    property real dragging: -1

    implicitHeight: 22

    readonly property real shown: dragging >= 0 ? dragging : value

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 6
        radius: 3
        color: NotchStyle.track
        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, root.shown))
            height: parent.height
            radius: 3
            color: "#F171F4"
        }
    }

    Accessible.role: Accessible.Slider
    Accessible.name: "Volume"

    MouseArea {
        anchors.fill: parent
        function at(x) { return Math.max(0, Math.min(1, x / width)); }
        onPressed: function (mouse) { root.dragging = at(mouse.x); if (root.monitor) root.monitor.setVolume(root.dragging); }
        onPositionChanged: function (mouse) { if (pressed) { root.dragging = at(mouse.x); if (root.monitor) root.monitor.setVolume(root.dragging); } }
        onReleased: root.dragging = -1
    }
}
