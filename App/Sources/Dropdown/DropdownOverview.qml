import QtQuick
import Tavrix.UI

// The Overview page: the metric cards (or the list), then the apps using the most.
Column {
    id: root

    property DropdownModel dropdown
    property CompactSoundModel sound
    property var snapshot

    spacing: 10

    function open(page) {
        root.dropdown.select(page)
    }

    Grid {
        id: grid
        visible: !root.dropdown.listStyle
        width: root.width
        columns: 2
        columnSpacing: 8
        rowSpacing: 8

        readonly property real cell: (width - columnSpacing) / 2

        Repeater {
            model: ["cpu", "memory", "gpu", "power", "disk"]
            DropdownTile {
                required property string modelData
                objectName: "tile:" + modelData
                width: grid.cell
                height: 98
                page: root.dropdown.pageFor(modelData)
                title: root.dropdown.sectionTitle(page)
                help: root.dropdown.tileHelp(page)
                onOpen: page => root.open(page)
                DropdownMetricCard {
                    width: grid.cell
                    height: 98
                    metric: modelData
                    // The grid and the list are built both; only the one shown follows the turns.
                    snapshot: grid.visible ? root.snapshot : null
                    series: grid.visible ? root.dropdown.seriesOf(modelData, root.dropdown.revision) || [] : []
                    details: root.dropdown.cardDetails
                }
            }
        }
        DropdownTile {
            objectName: "tile:temperature"
            width: grid.cell
            height: 98
            page: "cpu"
            title: root.dropdown.sectionTitle("cpu")
            help: root.dropdown.tileHelp("cpu")
            onOpen: page => root.open(page)
            DropdownThermalCard {
                width: grid.cell
                height: 98
                figures: root.dropdown.figures
                series: grid.visible ? root.dropdown.seriesOf("temperature", root.dropdown.revision) || [] : []
            }
        }
        DropdownTile {
            width: grid.cell
            height: 98
            page: "network"
            title: root.dropdown.sectionTitle("network")
            help: root.dropdown.tileHelp("network")
            onOpen: page => root.open(page)
            DropdownNetworkCard {
                width: grid.cell
                height: 98
                figures: root.dropdown.figures
                download: grid.visible ? root.dropdown.seriesOf("network", root.dropdown.revision) || [] : []
                upload: grid.visible ? root.dropdown.seriesOf("upload", root.dropdown.revision) || [] : []
            }
        }
        DropdownTile {
            width: grid.cell
            height: 98
            page: "sound"
            title: root.dropdown.sectionTitle("sound")
            help: root.dropdown.tileHelp("sound")
            onOpen: page => root.open(page)
            DropdownSoundCard {
                width: grid.cell
                height: 98
                sound: root.sound
            }
        }
    }

    Rectangle {
        id: listBox
        visible: root.dropdown.listStyle
        width: root.width
        height: list.implicitHeight
        radius: 12
        color: Theme.cardSurface

        Column {
            id: list
            width: parent.width
            Repeater {
                model: ["cpu", "memory", "gpu", "power", "disk", "temperature", "network"]
                Column {
                    required property string modelData
                    width: list.width
                    DropdownMetricListRow {
                        objectName: "listRow:" + modelData
                        width: parent.width
                        metric: modelData
                        snapshot: listBox.visible ? root.snapshot : null
                        series: listBox.visible ? root.dropdown.seriesOf(modelData, root.dropdown.revision) || [] : []
                        upload: listBox.visible ? root.dropdown.seriesOf("upload", root.dropdown.revision) || [] : []
                        onOpen: root.open(root.dropdown.pageFor(modelData))
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.cardBorder
                        opacity: 0.5
                    }
                }
            }
            DropdownSoundListRow {
                width: parent.width
                sound: root.sound
                onOpen: root.open("sound")
            }
        }
    }

    Rectangle {
        width: root.width
        height: busiest.implicitHeight + 12
        radius: 12
        color: Theme.cardSurface

        Column {
            id: busiest
            x: 6
            y: 6
            width: parent.width - 12
            spacing: 2

            PlainText {
                leftPadding: 6
                rightPadding: 6
                topPadding: 2
                bottomPadding: 4
                text: "Using the most"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.secondary
            }
            // One row per place in the list: a new turn changes only the figures that moved, and a place whose
            // app changed keeps its item (hover and the quit question follow the app's id in the model).
            Repeater {
                model: root.dropdown.busiest
                Item {
                    id: slot
                    required property string key
                    required property string name
                    required property string flag
                    required property var app
                    required property real cpu
                    required property real memory
                    required property string cpuText
                    required property string cpuTip
                    required property string memoryText
                    required property string memoryTip
                    required property bool offersQuit
                    width: busiest.width
                    height: 40
                    readonly property bool confirming: root.dropdown.confirmingQuit === key

                    DropdownAppRow {
                        anchors.fill: parent
                        visible: !slot.confirming
                        key: slot.key
                        name: slot.name
                        flag: slot.flag
                        app: slot.app
                        cpu: slot.cpu
                        memory: slot.memory
                        cpuText: slot.cpuText
                        cpuTip: slot.cpuTip
                        memoryText: slot.memoryText
                        memoryTip: slot.memoryTip
                        offersQuit: slot.offersQuit
                        hovered: root.dropdown.hoveredApp === slot.key
                        onEntered: root.dropdown.enter(slot.key)
                        onExited: root.dropdown.leave(slot.key)
                        onQuitRequested: root.dropdown.requestQuit(slot.key)
                    }
                    Loader {
                        x: 6
                        width: parent.width - 12
                        height: 40
                        active: slot.confirming
                        sourceComponent: InlineQuitConfirm {
                            objectName: "confirm:" + slot.key
                            name: slot.name
                            onCancel: root.dropdown.cancelQuit()
                            onQuit: root.dropdown.confirmQuit()
                        }
                    }
                }
            }
        }
    }
}
