import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// The computer's mute button: the slashed speaker when muted (secondary), else the speaker in `tint`.
AbstractButton {
    id: control

    property bool muted: false
    property color tint: Theme.primary
    property string help
    property string soundSymbol: "speaker.fill"

    implicitWidth: 16
    implicitHeight: 16
    Accessible.name: muted ? "Unmute" : "Mute"
    Accessible.onPressAction: control.clicked()

    contentItem: SymbolIcon {
        symbol: control.muted ? "speaker.slash.fill" : control.soundSymbol
        size: 14
        color: control.muted ? Theme.secondary : control.tint
    }
    background: Item {}

    HoverHandler {
        id: hover
    }
    DropdownTip {
        shown: hover.hovered
        text: control.help
    }
}
