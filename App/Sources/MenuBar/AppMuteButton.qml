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
        color: Theme.primary
        opacity: hover.hovered ? 0.1 : 0
    }
    contentItem: Item {
        // The symbol changes with a short crossfade (at once under reduce motion).
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "speaker.slash.fill"
            size: control.size
            color: Theme.colors["danger"]
            opacity: control.mutedLook ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: Theme.reduceMotion ? 0 : 150 }
            }
        }
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "speaker.wave.2.fill"
            size: control.size
            color: Theme.secondary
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
        shown: hover.hovered
        text: control.help
    }
}
