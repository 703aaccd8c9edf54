import QtQuick
import Tavrix.UI

// A notch volume slider: a 4-point track, the fill in `color` and a white knob. A press or a drag reports
// the new value through `change`, the drag's end through `ended`; an accessibility step reports the value
// ± 0.05 through `step` (which a drag never ends).
Item {
    id: root

    property real value: 0
    property color color: "#F171F4"
    property string accessibleName
    signal change(real value)
    signal ended()
    signal step(real value)

    readonly property real track: Math.max(1, width - 12)
    readonly property real filled: (value > 0 ? Math.min(value, 1) : 0) * track

    implicitHeight: 14
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.Slider
    Accessible.name: accessibleName
    Accessible.description: (isFinite(value) ? Math.floor(value * 100) : 0) + " percent"
    Accessible.onIncreaseAction: step(Math.min(1, value + 0.05))
    Accessible.onDecreaseAction: step(Math.max(0, value - 0.05))

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 4
        radius: 2
        color: NotchStyle.track
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: root.filled + 6
        height: 4
        radius: 2
        color: root.color
    }
    Rectangle {
        x: root.filled
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        radius: 6
        color: "white"
        border.width: 0.5
        border.color: Qt.rgba(0, 0, 0, 0.5)
    }
    MouseArea {
        anchors.fill: parent
        // The notch's pages scroll sideways too: a drag begun on the slider stays with it.
        preventStealing: true
        function at(x) { return Math.max(0, Math.min(1, (x - 6) / root.track)); }
        onPressed: function (mouse) { root.change(at(mouse.x)); }
        onPositionChanged: function (mouse) { if (pressed) root.change(at(mouse.x)); }
        onReleased: root.ended()
        onCanceled: root.ended()
    }
}
