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

        // The figure's name, value and unit while the pointer rests on it.
        HoverHandler {
            id: ringHover
        }
        NotchTip {
            objectName: "sideTip"
            shown: ringHover.hovered
            text: side.tooltip
        }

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
        // The short label comes and goes by scaling from and to 0.8 about its edge nearer the notch's
        // outside, while fading.
        PlainText {
            id: label
            objectName: "sideLabel"
            readonly property bool shown: root.labels && side.label !== ""
            readonly property var spring: Theme.reduceMotion ? ({ duration: 0, curve: [] }) : NotchStyle.spring
            anchors.verticalCenter: parent.verticalCenter
            visible: opacity > 0
            opacity: shown ? 1 : 0
            scale: shown ? 1 : 0.8
            transformOrigin: root.leading ? Item.Left : Item.Right
            text: side.label
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: NotchStyle.muted
            Behavior on opacity { NumberAnimation { duration: label.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: label.spring.curve } }
            Behavior on scale { NumberAnimation { duration: label.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: label.spring.curve } }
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
