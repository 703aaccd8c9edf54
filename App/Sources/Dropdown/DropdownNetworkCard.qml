import QtQuick
import Tavrix.UI

// The network card: download and upload rates over the two graphs.
DropdownCardShell {
    id: root

    property var figures: ({})
    property var download: []
    property var upload: []

    MetricModel {
        id: reading
        metric: "network"
    }

    DropdownCardHeader {
        width: parent.width
        symbol: reading.symbol
        chipColor: Theme.colors["metric.network"]
        title: reading.title
    }
    Row {
        spacing: 10
        DropdownLabeledFigure {
            label: "\u2193 Download"
            value: root.figures.down ? root.figures.down.value : "\u2013"
            unit: root.figures.down ? root.figures.down.unit : ""
        }
        DropdownLabeledFigure {
            label: "\u2191 Upload"
            value: root.figures.up ? root.figures.up.value : "\u2013"
            unit: root.figures.up ? root.figures.up.unit : ""
        }
    }
    Item {
        width: parent.width
        height: 20
        Sparkline {
            anchors.fill: parent
            points: root.download
            color: Theme.colors["metric.network"]
        }
        Sparkline {
            anchors.fill: parent
            points: root.upload
            color: Theme.colors["uploadColor"]
        }
    }
}
