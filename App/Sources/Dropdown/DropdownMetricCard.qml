import QtQuick
import Tavrix.UI

// One metric's small card: chip, title and note; the reading; a graph, the battery gauge or the storage bar.
DropdownCardShell {
    id: root

    property string metric
    property var snapshot
    property var series: []
    property bool details: true

    // Only the power card shows the battery. Its figures are read each turn only while there is one: `hasBattery`
    // changes only when a battery comes or goes, and reading `snapshot.valid` is what ties the figures to the turns
    // (a var property notifies even when it is given the same object again).
    readonly property bool hasBattery: metric === "power" && !!snapshot && snapshot.hasBattery
    readonly property var noBattery: ({present: false})
    readonly property var battery: hasBattery && snapshot.valid ? BatteryBarFigures.battery(snapshot) : noBattery
    readonly property bool showsBattery: battery.present
    readonly property color metricColor: Theme.colors["metric." + metric]

    MetricModel {
        id: reading
        metric: root.metric
        snapshot: root.snapshot
    }

    DropdownCardHeader {
        width: parent.width
        symbol: reading.symbol
        chipColor: root.metricColor
        title: reading.title
        note: root.details ? reading.note : ""
        noteColor: root.showsBattery && root.battery.charging ? Theme.good : Theme.secondary
    }
    Row {
        spacing: 2
        PlainText {
            id: value
            text: reading.value
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        PlainText {
            anchors.baseline: value.baseline
            text: reading.unit
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.secondary
        }
    }
    Item {
        width: parent.width
        height: 24

        BatteryBar {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            visible: root.showsBattery
            battery: root.battery
        }
        StorageBar {
            anchors.fill: parent
            visible: root.metric === "disk"
            used: root.metric === "disk" && root.snapshot && root.snapshot.valid ? StorageBarFigures.used(root.snapshot) : null
            color: root.metricColor
        }
        Sparkline {
            anchors.fill: parent
            visible: !root.showsBattery && root.metric !== "disk"
            points: visible ? root.series : []
            color: root.metricColor
        }
    }
}
