import QtQuick
import Tavrix.UI

// A small label over a figure and its unit.
Column {
    id: root

    property string label
    property string value
    property string unit
    property real size: 15

    spacing: 0

    PlainText {
        text: root.label
        font.pixelSize: 11
        color: Theme.secondary
    }
    Row {
        spacing: 2
        PlainText {
            id: valueText
            text: root.value
            font.pixelSize: Math.round(root.size)
            font.weight: Font.Bold
        }
        PlainText {
            anchors.baseline: valueText.baseline
            text: root.unit
            font.pixelSize: 10
            font.weight: Font.DemiBold
            color: Theme.secondary
        }
    }
}
