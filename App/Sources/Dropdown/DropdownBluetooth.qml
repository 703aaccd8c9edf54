import QtQuick
import Tavrix.UI

// The Bluetooth page: on or off, how many devices are connected and paired, and each connected device
// with its battery. While shown it keeps the Bluetooth figures fresh.
Column {
    id: root

    property Monitor monitor
    property bool active: true

    spacing: 8

    DropdownBluetoothModel {
        id: devices
        monitor: root.monitor
        active: root.active
    }

    Rectangle {
        width: root.width
        height: status.implicitHeight + 24
        radius: 12
        color: Theme.cardSurface

        Column {
            id: status
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10

            Item {
                width: parent.width
                height: 20
                IconChip {
                    id: chip
                    symbol: "dot.radiowaves.left.and.right"
                    color: Theme.colors["section.bluetooth"]
                    size: 20
                }
                PlainText {
                    anchors.left: chip.right
                    anchors.leftMargin: 7
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Bluetooth"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                StatusPill {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: devices.pill !== ""
                    text: devices.pill
                    tone: devices.pillTone
                }
            }
            PlainText {
                visible: !devices.hasSnapshot
                text: "Reading your devices\u2026"
                font.pixelSize: 13
                color: Theme.secondary
            }
            BigNumber {
                visible: devices.hasSnapshot
                value: devices.count
                unit: "connected"
                size: 30
            }
            PlainText {
                visible: devices.missingLine !== ""
                text: devices.missingLine
                font.pixelSize: 12
                color: Theme.secondary
            }
            PlainText {
                visible: devices.hasSnapshot && devices.pairedLine !== ""
                text: devices.pairedLine
                font.pixelSize: 12
                color: Theme.secondary
            }
        }
    }

    Rectangle {
        visible: devices.devices.length > 0
        width: root.width
        height: list.implicitHeight + 24
        radius: 12
        color: Theme.cardSurface

        Column {
            id: list
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10

            Repeater {
                model: devices.devices
                Column {
                    required property var modelData
                    width: list.width
                    spacing: 5
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.name + (modelData.hasBattery ? " " + modelData.percentText : "")

                    Item {
                        width: parent.width
                        height: 18
                        SymbolIcon {
                            id: kind
                            width: 18
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: modelData.symbol
                            size: 14
                            color: Theme.secondary
                        }
                        PlainText {
                            anchors.left: kind.right
                            anchors.leftMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 26 - (percent.visible ? percent.implicitWidth + 8 : 0)
                            text: modelData.name
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                            font.weight: Font.Medium
                        }
                        PlainText {
                            id: percent
                            objectName: "devicePercent"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: modelData.hasBattery
                            text: modelData.percentText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: modelData.low ? (Theme.dark ? devices.lowColor.dark : devices.lowColor.light) : Theme.primary
                        }
                    }
                    PlainText {
                        visible: modelData.breakdown !== ""
                        width: parent.width
                        text: modelData.breakdown
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.secondary
                    }
                    Rectangle {
                        objectName: "batteryBar"
                        visible: modelData.hasBattery
                        width: parent.width
                        height: 4
                        radius: 2
                        color: Theme.quaternary
                        Rectangle {
                            objectName: "batteryFill"
                            width: parent.width * modelData.fraction
                            height: parent.height
                            radius: 2
                            color: modelData.low ? (Theme.dark ? devices.lowColor.dark : devices.lowColor.light) : Theme.good
                        }
                    }
                    PlainText {
                        visible: !modelData.hasBattery
                        text: "Doesn't share its battery level"
                        font.pixelSize: 12
                        color: Theme.secondary
                    }
                }
            }
        }
    }
}
