import QtQuick
import Tavrix.UI

// A metric's page in the dropdown: the metric card (status, big figure, four stats, a live visual) and
// the five apps using most of it, each of which can be quit after a question.
Column {
    id: root

    property string section
    property Monitor monitor
    property DropdownModel dropdown
    property bool active: true

    readonly property string metric: section
    // No colour is named before the page knows its section.
    readonly property color metricColor: Theme.colors["metric." + metric] ?? Theme.secondary

    spacing: 8

    DropdownPageModel {
        id: page
        monitor: root.monitor
        section: root.section
        active: root.active
    }
    SectionModel {
        id: sectionInfo
        section: root.section
        snapshot: root.monitor ? root.monitor.snapshot : null
    }
    MetricModel {
        id: reading
        metric: root.metric
        snapshot: root.monitor ? root.monitor.snapshot : null
    }

    Rectangle {
        width: root.width
        height: card.implicitHeight + 24
        radius: 12
        color: Theme.cardSurface

        Column {
            id: card
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10

            Item {
                width: parent.width
                height: 20
                IconChip {
                    id: chip
                    symbol: sectionInfo.symbol
                    color: Theme.colors["section." + root.section]
                    size: 20
                }
                PlainText {
                    anchors.left: chip.right
                    anchors.leftMargin: 7
                    anchors.verticalCenter: parent.verticalCenter
                    text: sectionInfo.title
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                StatusPill {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: reading.hasStatus
                    text: reading.statusText
                    tone: reading.statusTone
                }
            }

            Row {
                width: parent.width
                spacing: 12
                Column {
                    width: 118
                    anchors.verticalCenter: parent.verticalCenter
                    PlainText {
                        visible: root.section === "network"
                        text: "Download"
                        font.pixelSize: 11
                        color: Theme.secondary
                    }
                    // A long figure ("245 GB free") shrinks to the column rather than run past the divider.
                    BigNumber {
                        objectName: "bigNumber"
                        width: 118
                        value: reading.value
                        unit: reading.unit
                        size: 30
                        transformOrigin: Item.Left
                        scale: implicitWidth > 118 ? 118 / implicitWidth : 1
                    }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 44
                    color: Theme.cardBorder
                }
                StatGrid {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 118 - 1 - 24
                    stats: page.stats
                }
            }

            Item {
                width: parent.width
                height: visual.height

                Item {
                    id: visual
                    width: parent.width
                    height: battery.visible ? batteryColumn.implicitHeight : root.section === "disk" ? 30 : 46

                    Column {
                        id: batteryColumn
                        width: parent.width
                        spacing: 6
                        visible: root.section === "power" && battery.visible
                        BatteryBar {
                            id: battery
                            width: parent.width
                            visible: root.section === "power" && figures.present
                            readonly property var figures: BatteryBarFigures.battery(
                                root.monitor && root.monitor.snapshot.valid ? root.monitor.snapshot : null)
                            battery: figures
                        }
                        PlainText {
                            width: parent.width
                            text: page.batteryStatus
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Theme.secondary
                        }
                    }
                    StorageBar {
                        anchors.fill: parent
                        visible: root.section === "disk"
                        used: page.storageUsed
                        color: root.metricColor
                    }
                    Sparkline {
                        anchors.fill: parent
                        visible: root.section !== "disk" && !batteryColumn.visible
                        points: visible && root.dropdown ? root.dropdown.seriesOf(root.metric, root.dropdown.revision) || [] : []
                        color: root.metricColor
                    }
                    Sparkline {
                        anchors.fill: parent
                        visible: root.section === "network"
                        points: visible && root.dropdown ? root.dropdown.seriesOf("upload", root.dropdown.revision) || [] : []
                        color: Theme.colors["uploadColor"]
                    }
                }
            }
        }
    }

    Rectangle {
        visible: page.hasApps
        width: root.width
        height: apps.implicitHeight + 12
        radius: 12
        color: Theme.cardSurface

        Column {
            id: apps
            x: 6
            y: 6
            width: parent.width - 12
            spacing: 2

            PlainText {
                leftPadding: 6
                rightPadding: 6
                topPadding: 2
                bottomPadding: 4
                text: page.title
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.secondary
            }
            PlainText {
                visible: page.appCount === 0
                leftPadding: 6
                rightPadding: 6
                bottomPadding: 6
                text: "Nothing is using much right now."
                font.pixelSize: 12
                color: Theme.secondary
            }
            // One row per place in the list: a turn touches only the figures that moved, and a place whose app
            // changed keeps its item (hover and the quit question follow the app's id in the model).
            Repeater {
                model: page.appRows
                Item {
                    id: slot
                    required property string key
                    required property string name
                    required property var app
                    required property string first
                    required property string second
                    required property bool offersQuit
                    width: apps.width
                    height: 32
                    readonly property bool confirming: page.confirmingQuit === key
                    readonly property bool hovered: page.hoveredApp === key

                    Rectangle {
                        anchors.fill: parent
                        visible: !slot.confirming
                        radius: 8
                        color: slot.hovered ? Theme.quaternary : "transparent"

                        HoverHandler {
                            onHoveredChanged: hovered ? page.enter(slot.key) : page.leave(slot.key)
                        }

                        Row {
                            x: 6
                            width: parent.width - 12
                            height: parent.height
                            spacing: 8
                            AppIconView {
                                anchors.verticalCenter: parent.verticalCenter
                                app: slot.app
                                size: 20
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 20 - 8 - figuresRow.width - 8 - (quit.visible ? quit.width + 8 : 0)
                                text: slot.name
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 13
                                font.weight: Font.Medium
                            }
                            PillButton {
                                id: quit
                                objectName: "quit:" + slot.key
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Quit"
                                readonly property bool shown: slot.hovered && slot.offersQuit
                                enabled: shown
                                visible: opacity > 0
                                opacity: shown ? 1 : 0
                                Behavior on opacity {
                                    NumberAnimation { duration: Theme.curves.micro.duration }
                                }
                                onClicked: page.requestQuit(slot.key)
                            }
                            Row {
                                id: figuresRow
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                PlainText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: slot.first
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                }
                                PlainText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: page.twoColumns
                                    width: 58
                                    horizontalAlignment: Text.AlignRight
                                    text: slot.second
                                    font.pixelSize: 12
                                    color: Theme.secondary
                                }
                            }
                        }
                    }
                    Loader {
                        x: 6
                        width: parent.width - 12
                        height: 32
                        active: slot.confirming
                        sourceComponent: InlineQuitConfirm {
                            name: slot.name
                            onCancel: page.cancelQuit()
                            onQuit: page.confirmQuit()
                        }
                    }
                }
            }
        }
    }
}
