import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// Opens the settings window on the pane shown last and brings it to the front.
T.Button {
    id: control

    implicitWidth: 28
    implicitHeight: 28
    padding: 0
    Accessible.name: "Settings"
    Accessible.description: "Settings (Ctrl+,)"

    onClicked: Settings.openWindow()

    contentItem: SymbolIcon {
        symbol: "gearshape"
        size: 17
        color: control.hovered ? Theme.primary : Theme.secondary
    }

    background: Rectangle {
        radius: 7
        color: Theme.quaternary
        opacity: control.down ? 0.9 : control.hovered ? 0.6 : 0
    }

    HoverHandler {
        id: hover
    }

    T.ToolTip {
        id: tip
        visible: hover.hovered
        delay: 600
        text: "Settings (Ctrl+,)"
        y: control.height + 4
        x: (control.width - implicitWidth) / 2
        padding: 6
        contentItem: PlainText {
            text: tip.text
            font.pixelSize: 12
        }
        background: Rectangle {
            radius: 6
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.cardBorder
        }
    }
}
