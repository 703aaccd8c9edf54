import QtQuick
import Tavrix.UI

// One summary tile: an icon chip and the title, the figure, and a small bar chart of the daily values.
Card {
    id: root

    property string title
    property string symbol
    property color tint
    property string value
    property string unit
    property var bars: []

    implicitHeight: column.implicitHeight + 28

    Column {
        id: column
        x: 14
        y: 14
        width: root.width - 28
        spacing: 10

        Row {
            spacing: 8
            IconChip {
                symbol: root.symbol
                size: 20
                color: root.tint
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - 28
                text: root.title
                font.pixelSize: Math.round(12.5)
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
        BigNumber {
            value: root.value
            unit: root.unit
            size: 26
        }
        Row {
            id: chart
            width: parent.width
            height: 30
            spacing: 2
            readonly property real barWidth: root.bars.length > 0
                                             ? (width - spacing * (root.bars.length - 1)) / root.bars.length : 0
            Repeater {
                model: root.bars
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: chart.barWidth
                    height: modelData.height
                    radius: Math.min(1.5, width / 2)
                    color: root.tint
                    opacity: modelData.full ? 1 : 0.12
                }
            }
        }
    }
}
