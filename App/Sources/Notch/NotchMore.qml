import QtQuick
import Tavrix.UI

// The opened notch's More page: the figures that are not on Home, and the connected Bluetooth devices.
Item {
    id: root

    property var notch: null
    property var monitor: null
    property var settings: null

    readonly property var home: settings ? settings.home : ["cpu", "memory", "battery"]
    readonly property var others: ["cpu", "memory", "battery", "gpu", "disk", "download", "temperature"]
        .filter(function (s) { return root.home.indexOf(s) < 0; })

    NotchPageModel { id: page; monitor: root.monitor }

    Column {
        width: parent.width
        spacing: 12

        Grid {
            width: parent.width
            columns: 4
            columnSpacing: 12
            rowSpacing: 10
            Repeater {
                model: root.others
                StatFigure {
                    required property string modelData
                    width: (root.width - 36) / 4
                    stat: modelData
                    snapshot: root.monitor ? root.monitor.snapshot : null
                    onOpen: if (root.notch) root.notch.detail = modelData
                }
            }
        }

        Rectangle {
            visible: page.devices.length > 0
            width: parent.width
            height: devices.implicitHeight + 24
            radius: 14
            color: NotchStyle.card
            Column {
                id: devices
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 6
                PlainText { text: "Devices"; font.pixelSize: 11; font.weight: Font.DemiBold; color: NotchStyle.muted }
                Repeater {
                    model: page.devices
                    Row {
                        required property var modelData
                        spacing: 8
                        PlainText { text: modelData.name; font.pixelSize: 12; color: "white"; elide: Text.ElideRight; width: Math.min(implicitWidth, devices.width - 120) }
                        PlainText { text: modelData.detail; font.pixelSize: 12; color: NotchStyle.muted }
                    }
                }
            }
        }
    }
}
