import QtQuick
import Tavrix.UI

// One side beside the notch: the product mark, a ring gauge (or the download graph) with its short label,
// or a number.
Item {
    id: root

    property string stored: "none"
    property var monitor: null
    property bool gauges: true
    property bool labels: true
    property bool leading: true

    NotchSideModel {
        id: side
        stored: root.stored
        monitor: root.monitor
        gauges: root.gauges
        leading: root.leading
    }

    implicitWidth: side.kind === "icon" ? 18 : side.kind === "ring" || side.kind === "graph" ? ringRow.implicitWidth
                 : side.kind === "number" ? numberRow.implicitWidth : 0
    implicitHeight: 14
    width: implicitWidth
    height: implicitHeight

    TavrixMarkShape {
        anchors.centerIn: parent
        visible: side.kind === "icon"
        width: 18
        height: 14
        color: "white"
        lineWidth: Math.max(0.09 * 18, 1.4)
        Accessible.name: "Tavrix"
    }

    Row {
        id: ringRow
        anchors.centerIn: parent
        visible: side.kind === "ring" || side.kind === "graph"
        spacing: 6

        WingRing {
            anchors.verticalCenter: parent.verticalCenter
            visible: side.kind === "ring"
            fraction: side.ringFill
            color: side.color
            glowing: side.glowing
        }
        Sparkline {
            anchors.verticalCenter: parent.verticalCenter
            visible: side.kind === "graph"
            width: 24
            height: 12
            points: side.points
            color: side.color
            fillOpacity: 0.26
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.labels && side.label !== ""
            text: side.label
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: NotchStyle.muted
        }
    }

    Row {
        id: numberRow
        anchors.centerIn: parent
        visible: side.kind === "number"
        spacing: 5
        TavrixMarkShape {
            anchors.verticalCenter: parent.verticalCenter
            visible: side.markBeforeNumber
            width: 18
            height: 14
            color: "white"
            lineWidth: Math.max(0.09 * 18, 1.4)
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: side.number
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: "white"
        }
    }
}
