import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// A button drawn as a link: its title in `color`, dimmed while pressed.
T.AbstractButton {
    id: control

    property color color: Theme.primary
    property real size: 12.5

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    Accessible.name: text

    contentItem: PlainText {
        id: label
        text: control.text
        font.pixelSize: Math.round(control.size)
        font.weight: Font.Medium
        color: control.color
        opacity: control.down ? 0.6 : (control.enabled ? 1 : 0.4)
    }
}
