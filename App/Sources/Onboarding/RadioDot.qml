import QtQuick
import Tavrix.UI

// A round radio mark: a thick accent ring on white when on, a thin grey ring when off.
Rectangle {
    property bool on: false
    readonly property color accent: SetupPalette.color("accent", Theme.dark)

    implicitWidth: 14
    implicitHeight: 14
    radius: 7
    color: on ? "white" : "transparent"
    border.width: on ? 4.5 : 1.5
    border.color: on ? accent : Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b, 0.6)
}
