import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// A continuous 0…1 slider tinted with the Sound colour; `moved` reports each change during a drag.
T.Slider {
    id: control

    property color tint: Theme.colors["section.sound"]

    from: 0
    to: 1
    implicitWidth: 120
    implicitHeight: 20
    opacity: enabled ? 1 : 0.45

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
            color: control.tint
        }
    }

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        width: 14
        height: 14
        radius: 7
        color: "white"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.2)
    }
}
