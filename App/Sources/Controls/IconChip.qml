import QtQuick
import Tavrix.UI

// A symbol in white on a rounded square of `color`.
Rectangle {
    id: root

    property string symbol
    property real size: 26

    implicitWidth: size
    implicitHeight: size
    radius: 0.27 * size
    Accessible.ignored: true

    SymbolIcon {
        anchors.centerIn: parent
        symbol: root.symbol
        size: 0.5 * root.size
        color: "white"
    }
}
