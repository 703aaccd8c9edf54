import QtQuick
import Tavrix.UI

// A bar split into coloured parts with a legend of `columns` columns below it.
// `parts`: [{label, value, text, color: {light, dark}, help}].
Column {
    id: root

    property var parts: []
    property int columns: 3

    readonly property real columnWidth: (width - (columns - 1) * 8) / Math.max(columns, 1)

    spacing: 12

    SplitBarStrip {
        width: root.width
        height: 10
        values: root.parts.map(p => p.value)
        colors: root.parts.map(p => Theme.dark ? p.color.dark : p.color.light)
    }

    Grid {
        columns: root.columns
        columnSpacing: 8
        rowSpacing: 10

        Repeater {
            model: root.parts.length

            Column {
                id: item
                readonly property var part: root.parts[index]
                width: Math.max(root.columnWidth, 10)
                spacing: 2

                Row {
                    spacing: 5
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 2
                        color: item.part ? (Theme.dark ? item.part.color.dark : item.part.color.light) : "transparent"
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: item.part ? item.part.label : ""
                        font.pixelSize: Math.round(11.5)
                        color: Theme.secondary
                    }
                    InfoTip {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: item.part !== undefined && item.part.help.length > 0
                        text: item.part ? item.part.help : ""
                    }
                }
                PlainText {
                    width: item.width
                    elide: Text.ElideRight
                    text: item.part ? item.part.text : ""
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
