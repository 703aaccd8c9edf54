import QtQuick
import Tavrix.UI

// The figures beside the notch: the left side, room for the camera notch, the right side (the playing app
// while sound plays).
Item {
    id: root

    property var monitor: null
    property var router: null
    property var notch: null
    property string leftStored: "cpu"
    property string rightStored: "memory"
    property bool gauges: true
    property bool labels: true
    property real leftWidth: 90
    property real rightWidth: 90
    property real gap: 200

    readonly property var apps: router && router.playing ? router.playing : []
    readonly property bool playing: apps.length > 0
    readonly property string whilePlaying: notch ? notch.whilePlaying(leftStored, rightStored) : ""
    readonly property bool bothFigures: isFigure(leftStored) && isFigure(rightStored)

    function isFigure(side) {
        return ["cpu", "memory", "battery", "gpu", "disk", "download", "temperature"].indexOf(side) >= 0;
    }

    implicitHeight: 32

    Item {
        id: leftPart
        width: root.leftWidth
        height: parent.height
        clip: true

        NotchSide {
            anchors.centerIn: parent
            visible: !root.playing || root.whilePlaying !== ""
            stored: root.playing ? root.whilePlaying : root.leftStored
            monitor: root.monitor
            gauges: root.gauges
            labels: root.labels
            leading: true
        }

        Row {
            anchors.centerIn: parent
            visible: root.playing && root.whilePlaying === ""
            spacing: 8
            NotchSide {
                anchors.verticalCenter: parent.verticalCenter
                stored: root.leftStored
                monitor: root.monitor
                gauges: root.gauges
                labels: false
                leading: false
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.gauges && root.bothFigures
                width: 1
                height: 12
                color: Qt.rgba(1, 1, 1, 0.28)
            }
            NotchSide {
                anchors.verticalCenter: parent.verticalCenter
                stored: root.rightStored
                monitor: root.monitor
                gauges: root.gauges
                labels: false
                leading: false
            }
        }
    }

    Item {
        id: rightPart
        x: root.width - width
        width: root.rightWidth
        height: parent.height
        clip: true

        NotchSide {
            anchors.centerIn: parent
            visible: !root.playing
            stored: root.rightStored
            monitor: root.monitor
            gauges: root.gauges
            labels: root.labels
            leading: false
        }

        NowPlayingWing {
            anchors.centerIn: parent
            visible: root.playing
            apps: root.apps
            router: root.router
            monitor: root.monitor
        }
    }
}
