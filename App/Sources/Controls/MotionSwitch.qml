import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// An on/off switch whose knob springs across and stretches while pressed; with `showsLabel` the label
// stands at the leading edge and the switch at the trailing edge.
T.Switch {
    id: control

    property bool showsLabel: true

    padding: 0
    spacing: 8
    implicitWidth: showsLabel ? labelText.implicitWidth + 8 + 34 : 34
    implicitHeight: Math.max(20, showsLabel ? labelText.implicitHeight : 0)
    opacity: enabled ? 1 : 0.45
    // The track takes the presses; the label does not.
    containmentMask: indicator
    Accessible.description: checked ? "On" : "Off"

    contentItem: PlainText {
        id: labelText
        visible: control.showsLabel
        text: control.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        rightPadding: 42
    }

    indicator: Rectangle {
        id: track
        width: 34
        height: 20
        radius: 10
        x: control.width - width
        y: (control.height - height) / 2
        color: control.checked ? Theme.colors.switchOn : Theme.colors.switchOff

        readonly property real knobWidth: (taps.held || control.pressed) && control.enabled ? 20 : 16

        // The pointer on the track: a tap flips the switch; a press that moves more than 10 points from where
        // it went down is no tap (the knob lets go and the release does nothing). The keyboard and the
        // accessibility action go through the switch itself.
        MouseArea {
            id: taps
            objectName: "taps"
            anchors.fill: parent
            enabled: control.enabled
            property point start
            property bool held: false

            onPressed: mouse => {
                start = Qt.point(mouse.x, mouse.y);
                held = true;
            }
            onPositionChanged: mouse => {
                if (held && Math.hypot(mouse.x - start.x, mouse.y - start.y) > 10)
                    held = false;
            }
            onReleased: {
                if (!held)
                    return;
                held = false;
                // The switch's own setter: the owner's binding on `checked` survives.
                control.toggle();
                control.toggled();
            }
            onCanceled: held = false
            onEnabledChanged: held = false
        }

        // The knob's soft shadow: black at a quarter, half a point down.
        Rectangle {
            x: knob.x - 0.5
            y: knob.y + 0.5 - 0.5
            width: knob.width + 1
            height: knob.height + 1
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.12)
        }
        Rectangle {
            x: knob.x
            y: knob.y + 0.5
            width: knob.width
            height: knob.height
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.13)
        }
        Rectangle {
            id: knob
            objectName: "knob"
            y: 2
            height: 16
            width: track.knobWidth
            radius: 8
            color: "white"
            // The knob's way across (0 off, 1 on) springs; its place follows its width at once, so a knob
            // stretching while pressed grows away from the edge it rests on and never leaves the track.
            property real travel: control.checked ? 1 : 0
            x: 2 + travel * (track.width - 4 - width)

            Behavior on travel {
                NumberAnimation {
                    duration: Theme.curves.toggle.duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.curves.toggle.curve
                }
            }
            Behavior on width {
                NumberAnimation {
                    duration: Theme.curves.press.duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.curves.press.curve
                }
            }
        }
    }
}
