import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// The main window's Bluetooth page: the header with its figures, the connected devices as cards, the paired
// devices with Connect, and a line about the lowest battery. Everything comes from the app model.
Item {
    id: root

    property var monitor
    property var router
    property string selection: "bluetooth"
    signal navigate(string section)

    readonly property var page: bt.state
    readonly property color orange: Theme.colors["metric.memory"]

    implicitWidth: 900
    implicitHeight: column.implicitHeight + 36

    BluetoothPageModel {
        id: bt
        objectName: "bluetoothModel"
        monitor: root.monitor
        active: root.visible
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowSurface
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 36
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        Column {
            id: column
            x: 18
            y: 18
            width: flick.width - 36
            spacing: 14

            PageBackRow {
                width: parent.width
                onBack: {
                    root.selection = "overview";
                    root.navigate("overview");
                }
            }

            // Header
            Card {
                width: parent.width
                implicitHeight: header.implicitHeight + 36

                Column {
                    id: header
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 16

                    Item {
                        width: parent.width
                        height: 28
                        Row {
                            spacing: 10
                            anchors.verticalCenter: parent.verticalCenter
                            IconChip {
                                symbol: "dot.radiowaves.left.and.right"
                                size: 28
                                color: Theme.colors["section.bluetooth"]
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Bluetooth"
                                font.pixelSize: 20
                                font.weight: Font.DemiBold
                            }
                        }
                        StatusPill {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !!root.page.hasSnapshot
                            large: true
                            text: root.page.isOn ? "On" : "Off"
                            tone: root.page.isOn ? "good" : "neutral"
                        }
                    }

                    Row {
                        width: parent.width
                        spacing: 20
                        Item {
                            width: 230
                            height: Math.max(48, hero.implicitHeight)
                            BigNumber {
                                id: hero
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !!root.page.hasSnapshot
                                value: root.page.hero || "0"
                                unit: "connected"
                                size: 44
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !root.page.hasSnapshot
                                text: "Reading your devices…"
                                font.pixelSize: 13
                                color: Theme.secondary
                            }
                        }
                        Rectangle {
                            width: 1
                            height: 48
                            anchors.verticalCenter: parent.verticalCenter
                            color: Theme.quaternary
                        }
                        StatRow {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 230 - 1 - 40
                            stats: root.page.stats || []
                        }
                    }
                }
            }

            BluetoothEmptyState {
                width: parent.width
                visible: !!root.page.hasSnapshot && !root.page.isOn
                symbol: "dot.radiowaves.left.and.right"
                title: "Bluetooth is off"
                message: root.page.offMessage || ""
            }

            // Permission banner
            Card {
                width: parent.width
                visible: !!root.page.showBanner
                implicitHeight: bannerRow.implicitHeight + 28
                Row {
                    id: bannerRow
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 28
                    spacing: 12
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "hand.raised.fill"
                        size: 16
                        color: Theme.secondary
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 16 - bannerButton.width - 24
                        spacing: 2
                        PlainText {
                            width: parent.width
                            text: "Allow Bluetooth to connect devices from here"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        PlainText {
                            width: parent.width
                            text: root.page.bannerMessage || ""
                            font.pixelSize: 12
                            color: Theme.secondary
                            wrapMode: Text.WordWrap
                        }
                    }
                    PillButton {
                        id: bannerButton
                        anchors.verticalCenter: parent.verticalCenter
                        // Linux has no privacy page to open and no permission to ask for.
                        enabled: false
                        opacity: 0.5
                        text: root.page.denied ? "Open System Settings" : "Allow"
                        prominent: !root.page.denied
                        tint: Theme.colors["section.bluetooth"]
                    }
                }
            }

            BluetoothEmptyState {
                width: parent.width
                visible: !!root.page.isOn && (root.page.connected || []).length === 0
                symbol: "dot.radiowaves.left.and.right"
                title: "No devices connected"
                message: "Connected devices and their batteries show here."
            }

            Grid {
                id: grid
                width: parent.width
                visible: !!root.page.isOn
                columns: 2
                columnSpacing: 14
                rowSpacing: 14
                Repeater {
                    model: root.page.isOn ? (root.page.connected || []) : []
                    DeviceCard {
                        width: (grid.width - 14) / 2
                        device: modelData
                        onDisconnect: bt.toggle(modelData.name, false)
                    }
                }
            }

            // Paired, not connected
            PairedDevicesCard {
                width: parent.width
                visible: !!root.page.isOn && (root.page.pairedRows || []).length > 0
                rows: root.page.isOn ? (root.page.pairedRows || []) : []
                onConnect: name => bt.toggle(name, true)
            }

            // The lowest battery's line: the page's diagnosis, drawn like the metric pages' own
            InsightLine {
                objectName: "batteryLine"
                width: parent.width
                visible: !!root.page.isOn && !!root.page.insightHeadline
                headline: root.page.insightHeadline || ""
                detail: root.page.insightDetail || ""
                color: root.orange
            }
        }
    }
}
