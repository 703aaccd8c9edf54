import QtQuick
import Tavrix.UI

// The highlight of the chosen row or segment: the accent at 16 % with a 1.5-point accent edge. Placed
// behind the view it marks; nothing shows while `on` is false.
Rectangle {
    property bool on: false
    readonly property color accent: SetupPalette.color("accent", Theme.dark)

    visible: on
    color: Qt.rgba(accent.r, accent.g, accent.b, 0.16)
    border.width: 1.5
    border.color: accent
}
