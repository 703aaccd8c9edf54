import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// The round speaker button that mutes or unmutes one app; it only reports the click through `toggle`.
AbstractButton {
    id: control

    property string name
    property bool muted: false
    property bool silent: false
    property real size: 11
    // The look follows the app's appearance; a surface with a look of its own (the notch is always dark) sets
    // the colours and shows `help` in a tip of its own, with `pointed` telling when.
    property color symbolColor: Theme.secondary
    property color mutedColor: Theme.colors["danger"]
    property color hoverColor: Theme.primary
    property bool ownTip: true
    readonly property bool pointed: hover.hovered

    readonly property bool mutedLook: muted || silent
    readonly property string help: (muted ? "Unmute " : "Mute ") + name

    signal toggle()

    implicitWidth: size + 10
    implicitHeight: size + 10
    Accessible.name: help
    Accessible.onPressAction: control.toggle()
    onClicked: control.toggle()

    background: Rectangle {
        radius: width / 2
        color: control.hoverColor
        opacity: hover.hovered ? 0.1 : 0
    }
    contentItem: Item {
        // The symbol changes with a short crossfade (at once under reduce motion).
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "speaker.slash.fill"
            size: control.size
            color: control.mutedColor
            opacity: control.mutedLook ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: Theme.reduceMotion ? 0 : 150 }
            }
        }
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "speaker.wave.2.fill"
            size: control.size
            color: control.symbolColor
            opacity: control.mutedLook ? 0 : 1
            Behavior on opacity {
                NumberAnimation { duration: Theme.reduceMotion ? 0 : 150 }
            }
        }
    }

    HoverHandler {
        id: hover
    }
    DropdownTip {
        shown: control.ownTip && hover.hovered
        text: control.help
    }
}
