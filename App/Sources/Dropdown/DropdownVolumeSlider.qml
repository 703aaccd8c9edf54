import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// The mini volume slider: 0…1, no step, tinted; `moved(value)` on every change from the user,
// `released()` when the drag ends.
Slider {
    id: control

    property color tint: Theme.primary

    from: 0
    to: 1
    implicitHeight: 16
    padding: 0
    Accessible.name: "Volume"

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.availableWidth
        height: 4
        radius: 2
        color: Theme.quaternary
        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: control.enabled ? control.tint : Theme.tertiary
        }
    }
    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        width: 12
        height: 12
        radius: 6
        color: "white"
        border.width: 0.5
        border.color: Theme.cardBorder
        visible: control.enabled
    }
}
