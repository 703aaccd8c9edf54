import QtQuick
import Tavrix.UI

// The Insights page's rhythm: average CPU by hour of the day, and the period's figures beside it.
Card {
    id: card

    /// The report's rhythm: caption, bars (height, full) for the 24 hours, stats.
    property var rhythm: ({})
    property color barColor

    implicitHeight: content.implicitHeight + 32
    Column {
        id: content
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10
        PlainText {
            text: "Your computer’s rhythm"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        PlainText {
            width: parent.width
            text: card.rhythm.caption || ""
            font.pixelSize: 12
            color: Theme.secondary
            elide: Text.ElideRight
        }
        Row {
            id: hours
            width: parent.width
            height: 110
            spacing: 3
            readonly property real barWidth: (width - 23 * spacing) / 24
            Repeater {
                model: card.rhythm.bars || []
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: hours.barWidth
                    height: modelData.height
                    radius: 2
                    color: card.barColor
                    opacity: modelData.full ? 1 : 0.12
                }
            }
        }
        Item {
            width: parent.width
            height: 14
            Repeater {
                model: ["00", "06", "12", "18", "24"]
                PlainText {
                    x: index * (parent.width - implicitWidth) / 4
                    text: modelData
                    font.pixelSize: 10
                    color: Theme.tertiary
                }
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.quaternary
        }
        StatGrid {
            width: parent.width
            columns: 2
            stats: card.rhythm.stats || []
        }
    }
}
