import QtQuick
import Tavrix.UI

// The closing line of a set-up page: where the same settings live.
Row {
    property string place

    spacing: 5

    SymbolIcon {
        anchors.verticalCenter: parent.verticalCenter
        symbol: "info.circle"
        size: 12
        color: Theme.tertiary
    }

    PlainText {
        anchors.verticalCenter: parent.verticalCenter
        text: "You can change these anytime later in Settings › " + parent.place + "."
        font.pixelSize: 12
        color: Theme.tertiary
    }
}
