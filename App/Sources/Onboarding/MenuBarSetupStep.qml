import QtQuick
import Tavrix.UI

// The menu-bar set-up: detailed (the mark and one item per chosen metric) or compact (the mark alone),
// the metric items, and the open-at-login switch. The preview draws the items as the tray does.
Item {
    id: root

    property var monitor: null
    property var flow: null
    property var model: null
    readonly property bool compact: flow ? flow.menuBarStyle === "compact" : false

    StepPage {
        width: parent.width
        title: "How should Tavrix look in your menu bar?"
        subtitle: "The preview changes as you pick."

        ScreenTop {
            width: parent.width
            height: 44

            Row {
                objectName: "preview"
                anchors.right: parent.right
                anchors.rightMargin: 18
                y: 6
                height: 32
                spacing: 12
                scale: 1.15
                transformOrigin: Item.Right
                rightPadding: 6
                leftPadding: 6

                MenuBarItemPicture {
                    anchors.verticalCenter: parent.verticalCenter
                    width: implicitWidth
                    height: implicitHeight
                    color: "white"
                }
                Repeater {
                    model: root.compact || !root.model ? [] : root.model.shownItems
                    delegate: MenuBarItemPicture {
                        required property string modelData
                        objectName: "item-" + modelData
                        anchors.verticalCenter: parent.verticalCenter
                        width: implicitWidth
                        height: implicitHeight
                        monitor: root.monitor
                        metric: modelData
                        mode: root.model.modeOf(modelData)
                        labels: root.model.labels()
                        color: "white"
                    }
                }
            }
        }

        SetupCard {
            width: parent.width
            title: "SHOW AS"

            PictureSegments {
                objectName: "style"
                width: parent.width
                options: [{ value: "detailed", name: "Detailed" }, { value: "compact", name: "Compact" }]
                selection: root.flow ? root.flow.menuBarStyle : "detailed"
                onPicked: value => root.flow.menuBarStyle = value
                picture: Component {
                    Row {
                        spacing: 6
                        scale: 0.9
                        MenuBarItemPicture {
                            anchors.verticalCenter: parent.verticalCenter
                            width: implicitWidth
                            height: implicitHeight
                            color: "white"
                        }
                        MenuBarItemPicture {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: parent.parent.value === "detailed"
                            width: visible ? implicitWidth : 0
                            height: implicitHeight
                            monitor: root.monitor
                            metric: "cpu"
                            mode: root.model ? root.model.modeOf("cpu") : "both"
                            labels: root.model ? root.model.labels() : true
                            color: "white"
                        }
                    }
                }
            }
        }

        SetupCard {
            width: parent.width
            visible: !root.compact
            title: "IN THE MENU BAR"

            Row {
                width: parent.width
                spacing: 10

                Repeater {
                    model: 2
                    delegate: Column {
                        required property int index
                        readonly property int column: index
                        width: (parent.width - 10) / 2
                        spacing: 1

                        Repeater {
                            model: root.model ? (column === 0 ? [0, 1, 2, 3] : [4, 5, 6]) : []
                            delegate: Item {
                                id: metricRow
                                required property int modelData
                                readonly property var row: root.model.rows[modelData]
                                objectName: "row-" + row.metric
                                width: parent.width
                                height: 30

                                Rectangle {
                                    id: chipBox
                                    x: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 92
                                    height: 24
                                    radius: 6
                                    color: "black"
                                    clip: true

                                    MenuBarItemPicture {
                                        anchors.centerIn: parent
                                        width: implicitWidth
                                        height: implicitHeight
                                        monitor: root.monitor
                                        metric: metricRow.row.metric
                                        mode: root.model.modeOf(metricRow.row.metric)
                                        labels: root.model.labels()
                                        color: "white"
                                    }
                                }

                                PlainText {
                                    anchors.left: chipBox.right
                                    anchors.leftMargin: 8
                                    anchors.right: toggle.left
                                    anchors.rightMargin: 4
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: metricRow.row.name
                                    font.pixelSize: 13
                                    elide: Text.ElideRight
                                    color: metricRow.row.on ? Theme.primary : Theme.secondary
                                }

                                MotionSwitch {
                                    id: toggle
                                    objectName: "switch"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    showsLabel: false
                                    text: metricRow.row.name
                                    checked: metricRow.row.on
                                    onToggled: root.model.setShown(metricRow.row.metric, checked)
                                }
                            }
                        }
                    }
                }
            }
        }

        Card {
            width: parent.width
            visible: root.compact
            radius: 12
            height: note.implicitHeight + 28

            Row {
                id: note
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 12

                Rectangle {
                    width: 34
                    height: 34
                    radius: 9
                    color: "black"
                    MenuBarItemPicture {
                        anchors.centerIn: parent
                        width: implicitWidth
                        height: implicitHeight
                        color: "white"
                    }
                }
                Column {
                    width: parent.width - 46
                    spacing: 2
                    PlainText {
                        text: "One icon, everything inside"
                        font.pixelSize: 13
                    }
                    PlainText {
                        width: parent.width
                        text: "Click it for every stat, your apps and sound. It turns orange if your computer is under strain."
                        font.pixelSize: 12
                        color: Theme.secondary
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }

        Card {
            width: parent.width
            height: 40
            radius: 12

            PlainText {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "Open Tavrix when you log in"
                font.pixelSize: 13
            }
            MotionSwitch {
                objectName: "loginSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                showsLabel: false
                text: "Open Tavrix when you log in"
                checked: root.flow ? root.flow.openAtLogin : false
                onToggled: root.flow.openAtLogin = checked
            }
        }

        ChangeLaterNote {
            anchors.horizontalCenter: parent.horizontalCenter
            place: "Menu Bar"
        }
    }
}
