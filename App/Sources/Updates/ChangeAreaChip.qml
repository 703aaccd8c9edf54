import QtQuick
import Tavrix.UI

// The coloured chip of a change's product area: its symbol in white on the area colour.
Rectangle {
    id: chip

    /// An item of the changelog model.
    property var item
    property real size: 26

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    radius: 0.28 * size
    color: item ? (Theme.dark ? item.chipDark : item.chipLight) : "transparent"
    Accessible.ignored: true

    SymbolIcon {
        anchors.centerIn: parent
        symbol: chip.item ? chip.item.areaSymbol : "sparkles"
        size: 0.44 * chip.size
        color: "white"
    }
}
