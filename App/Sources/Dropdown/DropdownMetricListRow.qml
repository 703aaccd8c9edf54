import QtQuick
import Tavrix.UI

// One metric in the Overview's list: chip, title, reading and a small graph; a tap opens its page.
Item {
    id: root

    property string metric
    property var snapshot
    property var series: []
    property var upload: []

    signal open()

    implicitHeight: 38
    Accessible.role: Accessible.Button
    Accessible.name: reading.title + " " + reading.value + " " + reading.unit
    Accessible.onPressAction: root.open()

    MetricModel {
        id: reading
        metric: root.metric
        snapshot: root.snapshot
    }

    Row {
        x: 10
        width: parent.width - 20
        height: parent.height
        spacing: 8

        IconChip {
            anchors.verticalCenter: parent.verticalCenter
            symbol: reading.symbol
            color: Theme.colors["metric." + root.metric]
            size: 18
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            width: 70
            text: reading.title
            elide: Text.ElideRight
            font.pixelSize: 13
            font.weight: Font.Medium
        }
        Item {
            width: 84
            height: parent.height
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                PlainText {
                    id: value
                    text: reading.value
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
                PlainText {
                    anchors.baseline: value.baseline
                    text: reading.unit
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.secondary
                }
            }
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 18 - 70 - 84 - 3 * 8
            height: 22
            Sparkline {
                anchors.fill: parent
                points: root.series
                color: Theme.colors["metric." + root.metric]
            }
            Sparkline {
                anchors.fill: parent
                visible: root.metric === "network"
                points: visible ? root.upload : []
                color: Theme.colors["uploadColor"]
            }
        }
    }

    TapHandler {
        onTapped: root.open()
    }
}
