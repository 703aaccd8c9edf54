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

    // A left variant enters and leaves by scaling from and to 0.9 about its centre while fading.
    component Variant: Item {
        id: variant
        property bool shown: false
        readonly property var spring: Theme.reduceMotion ? ({ duration: 0, curve: [] }) : NotchStyle.spring
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
        visible: opacity > 0
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.9
        Behavior on opacity { NumberAnimation { duration: variant.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: variant.spring.curve } }
        Behavior on scale { NumberAnimation { duration: variant.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: variant.spring.curve } }
    }

    Item {
        id: leftPart
        width: root.leftWidth
        height: parent.height
        clip: true

        Variant {
            objectName: "restLeft"
            shown: !root.playing
            NotchSide {
                stored: root.leftStored
                monitor: root.monitor
                gauges: root.gauges
                labels: root.labels
                leading: true
            }
        }

        Variant {
            objectName: "restLeftPlaying"
            shown: root.playing && root.whilePlaying !== ""
            NotchSide {
                stored: root.whilePlaying
                monitor: root.monitor
                gauges: root.gauges
                labels: root.labels
                leading: true
            }
        }

        Variant {
            objectName: "restCompactPair"
            shown: root.playing && root.whilePlaying === ""
            Row {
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
