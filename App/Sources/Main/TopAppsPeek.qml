import QtQuick
import Tavrix.UI

// The panel under an Overview tile: the three apps that use the most of its metric. `peek` is the model's
// {title, rows: [{app, name, value, share}]}; `tint` the metric's colour. It takes no clicks.
Item {
    id: root

    property var peek: null
    property color tint: Theme.primary

    implicitHeight: column.implicitHeight + 20
    Accessible.role: Accessible.StaticText
    Accessible.name: {
        if (!peek) return "";
        let parts = [peek.title];
        for (const row of peek.rows) parts.push(row.name + " " + row.value);
        parts.push("Click the card for everything");
        return parts.join(", ");
    }

    // A soft shadow, painted: a few widening, fading outlines below the panel.
    Repeater {
        model: 6
        Rectangle {
            required property int index
            x: -index * 2
            y: 10 - index * 2 + 2
            width: root.width + index * 4
            height: root.height + index * 4
            radius: 12 + index * 2
            color: "transparent"
            border.width: 3
            border.color: Qt.rgba(0, 0, 0, 0.35 * 0.22 * (6 - index) / 6)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.dark ? "#3A3B3F" : "#FFFFFF"
        border.width: 1
        border.color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.6)
    }

    Column {
        id: column
        x: 12
        y: 10
        width: root.width - 24
        spacing: 7

        PlainText {
            text: root.peek ? root.peek.title : ""
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Theme.secondary
        }
        // Counted, not keyed by the array: each turn brings a new array of rows, and its rows keep their items.
        Repeater {
            model: root.peek ? root.peek.rows.length : 0
            Row {
                required property int index
                readonly property var modelData: root.peek && root.peek.rows[index] ? root.peek.rows[index] : ({})
                width: column.width
                spacing: 8

                AppIconView {
                    anchors.verticalCenter: parent.verticalCenter
                    app: modelData.app
                    size: 20
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 20 - 64 - 64 - 3 * 8
                    text: modelData.name
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    height: 5
                    Rectangle {
                        anchors.fill: parent
                        radius: 2.5
                        color: Theme.quaternary
                    }
                    Rectangle {
                        width: Math.max(5, 64 * modelData.share)
                        height: 5
                        radius: 2.5
                        color: root.tint
                    }
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    horizontalAlignment: Text.AlignRight
                    text: modelData.value
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    maximumLineCount: 1
                }
            }
        }
        PlainText {
            text: "Click the card for everything"
            font.pixelSize: 11
            color: Theme.secondary
        }
    }
}
