import QtQuick
import Tavrix.UI

// The temperature card: the CPU's temperature and the fastest fan, over the temperature graph.
DropdownCardShell {
    id: root

    property var figures: ({})
    property var series: []

    MetricModel {
        id: reading
        metric: "temperature"
    }

    DropdownCardHeader {
        width: parent.width
        symbol: reading.symbol
        chipColor: Theme.colors["metric.temperature"]
        title: reading.title
    }
    Row {
        spacing: 14
        DropdownLabeledFigure {
            label: "CPU"
            value: root.figures.cpu ? root.figures.cpu.value : "\u2013"
            unit: root.figures.cpu ? root.figures.cpu.unit : ""
        }
        DropdownLabeledFigure {
            label: "Fan"
            value: root.figures.fan ? root.figures.fan.value : "None"
            unit: root.figures.fan ? root.figures.fan.unit : ""
        }
    }
    Sparkline {
        width: parent.width
        height: 20
        points: root.series
        color: Theme.colors["metric.temperature"]
    }
}
