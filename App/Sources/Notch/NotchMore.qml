import QtQuick
import Tavrix.UI

// The opened notch's More page: "Other stats" (the figures that are not on Home) and, while any is
// connected, "Devices" (the first four Bluetooth devices with their battery pills), side by side.
Item {
    id: root

    property var notch: null
    property var monitor: null
    property var settings: null
    /// Whether the page is in view; one out of view follows no new sample.
    property bool live: true

    readonly property var spring: Theme.reduceMotion ? ({ duration: 0, curve: [] }) : NotchStyle.spring
    readonly property bool showsDevices: page.hasDevices
    /// How far the "Devices" card has come in, 0 to 1. Only its coming and going animates the cards' widths:
    /// a page laid out at a new width (the panel opening) takes it at once, so its figures never read cut.
    property real devicesIn: showsDevices ? 1 : 0
    Behavior on devicesIn { NumberAnimation { duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve } }

    NotchPageModel {
        id: page
        monitor: root.monitor
        home: root.settings ? root.settings.home : ["cpu", "memory", "battery"]
        active: root.live
    }

    Rectangle {
        id: statsCard
        objectName: "otherStats"
        width: root.width - root.devicesIn * (root.width + 12) / 2
        height: Math.min(root.height, stats.implicitHeight + 24)
        radius: 12
        color: NotchStyle.card

        Column {
            id: stats
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            PlainText {
                height: 16
                verticalAlignment: Text.AlignVCenter
                text: "Other stats"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: "white"
            }
            Grid {
                id: grid
                visible: page.hasSnapshot
                readonly property int across: root.showsDevices ? 2 : 4
                columns: across
                columnSpacing: 12
                rowSpacing: 10
                Repeater {
                    model: page.others
                    StatFigure {
                        required property string modelData
                        objectName: "moreFigure_" + modelData
                        width: Math.max(10, (stats.width - 12 * (grid.across - 1)) / grid.across)
                        stat: modelData
                        snapshot: root.live && root.monitor ? root.monitor.snapshot : null
                        onOpen: if (root.notch) root.notch.detail = modelData
                    }
                }
            }
        }
    }

    Rectangle {
        id: devicesCard
        objectName: "devices"
        x: statsCard.width + 12 + (1 - root.devicesIn) * 24
        width: root.width - statsCard.width - 12
        height: Math.min(root.height, devices.implicitHeight + 24)
        radius: 12
        color: NotchStyle.card
        opacity: root.showsDevices ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: root.spring.duration } }

        Column {
            id: devices
            x: 12
            y: 12
            width: parent.width - 24
            PlainText {
                height: 20
                text: "Devices"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: "white"
            }
            Repeater {
                model: page.devices
                Row {
                    id: device
                    required property var row
                    required property string key
                    objectName: "device:" + key
                    width: devices.width
                    height: 28
                    spacing: 8
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        symbol: device.row.symbol
                        size: 11
                        color: NotchStyle.muted
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, device.width - 14 - pills.width - 16)
                        text: device.row.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: "white"
                    }
                    Row {
                        id: pills
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Repeater {
                            model: device.row.pills
                            Rectangle {
                                required property var modelData
                                objectName: "pill:" + modelData.text
                                width: pillText.implicitWidth + 12
                                height: 18
                                radius: 6
                                color: modelData.low ? Qt.rgba(1, 159 / 255, 69 / 255, 0.25) : NotchStyle.track
                                PlainText {
                                    id: pillText
                                    anchors.centerIn: parent
                                    text: parent.modelData.text
                                    font.pixelSize: 11
                                    color: parent.modelData.low ? "#FF9F45" : "white"
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
