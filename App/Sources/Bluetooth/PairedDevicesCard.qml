import QtQuick
import Tavrix.UI

// The Bluetooth page's "Paired, not connected" card: the paired devices two to a row, each with Connect.
Card {
    id: card

    /// The paired devices that are not connected, two to a row: [left, right] with the devices PairedCell shows.
    property var rows: []

    /// The user asked to connect the device `name`.
    signal connect(string name)

    implicitHeight: paired.implicitHeight
    Column {
        id: paired
        width: parent.width
        PlainText {
            x: 14
            topPadding: 14
            bottomPadding: 14
            text: "Paired, not connected"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Repeater {
            model: card.rows
            Column {
                width: paired.width
                readonly property var cells: modelData
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.quaternary
                    opacity: 0.5
                }
                Row {
                    width: parent.width
                    PairedCell {
                        width: (paired.width - 1) / 2
                        device: cells[0]
                        onConnect: card.connect(cells[0].name)
                    }
                    Rectangle {
                        width: 1
                        height: parent.height
                        color: Theme.quaternary
                        opacity: 0.5
                    }
                    PairedCell {
                        width: (paired.width - 1) / 2
                        device: cells[1]
                        onConnect: card.connect(cells[1].name)
                    }
                }
            }
        }
    }
}
