import QtQuick
import Tavrix.UI

// The alerts set-up: three levels, the kinds the chosen one turns on, and what an alert looks like: the
// notch's banner on a screen with a notch, the desktop notification elsewhere.
Item {
    id: root

    property var model: null
    readonly property string preset: model ? model.preset : "important"
    readonly property bool notch: model ? model.notchExample : true

    StepPage {
        width: parent.width
        title: root.model ? root.model.question : ""
        subtitle: "This is what an alert looks like. It tucks away by itself."

        ScreenTop {
            width: parent.width
            height: 104

            // The opened notch showing an alert, or the closed notch for "Never".
            Rectangle {
                objectName: "example"
                visible: root.notch && root.preset !== "never"
                anchors.horizontalCenter: parent.horizontalCenter
                y: -26
                width: 480
                height: 64 + 32 + 26
                radius: 26
                color: "black"

                Row {
                    x: 20
                    y: 26 + 32
                    width: parent.width - 40
                    height: 64
                    spacing: 12

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 9
                        height: 9
                        radius: 4.5
                        color: "#FF9F43"
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 9 - pills.width - 3 * 12
                        spacing: 1
                        PlainText {
                            width: parent.width
                            text: root.model ? root.model.exampleTitle : ""
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: "white"
                            elide: Text.ElideRight
                        }
                        PlainText {
                            width: parent.width
                            text: root.model ? root.model.exampleDetail : ""
                            font.pixelSize: 12
                            color: "#98989D"
                            elide: Text.ElideRight
                        }
                    }
                    Row {
                        id: pills
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Repeater {
                            model: [{ title: "Show", primary: false }, { title: "Quit", primary: true }]
                            delegate: Rectangle {
                                required property var modelData
                                anchors.verticalCenter: parent.verticalCenter
                                width: pillText.implicitWidth + 24
                                height: 28
                                radius: 14
                                color: modelData.primary ? "white" : "#2C2C2E"
                                PlainText {
                                    id: pillText
                                    anchors.centerIn: parent
                                    text: parent.modelData.title
                                    font.pixelSize: 13
                                    font.weight: parent.modelData.primary ? Font.DemiBold : Font.Normal
                                    color: parent.modelData.primary ? "black" : "white"
                                }
                            }
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            radius: 14
                            color: "#2C2C2E"
                            SymbolIcon {
                                anchors.centerIn: parent
                                symbol: "xmark"
                                size: 11
                                color: "white"
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "closedNotch"
                visible: root.notch && root.preset === "never"
                anchors.horizontalCenter: parent.horizontalCenter
                y: -12
                width: 190
                height: 32 + 12
                radius: 12
                color: "black"
            }

            // The desktop notification an alert arrives as, from Tavrix, with its Quit action.
            Rectangle {
                objectName: "notification"
                visible: !root.notch && root.preset !== "never"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                width: 420
                height: 76
                radius: 12
                color: Theme.dark ? "#2C2C2E" : "#F6F6F6"
                border.width: 1
                border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.12)

                VelnorLogo {
                    id: notificationLogo
                    x: 14
                    y: 14
                    size: 20
                }
                Column {
                    anchors.left: notificationLogo.right
                    anchors.leftMargin: 10
                    anchors.right: quitAction.left
                    anchors.rightMargin: 12
                    y: 11
                    spacing: 2
                    PlainText {
                        width: parent.width
                        text: "Tavrix"
                        font.pixelSize: 11
                        color: Theme.secondary
                    }
                    PlainText {
                        width: parent.width
                        text: root.model ? root.model.exampleTitle : ""
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    PlainText {
                        width: parent.width
                        text: root.model ? root.model.exampleDetail : ""
                        font.pixelSize: 12
                        color: Theme.secondary
                        elide: Text.ElideRight
                    }
                }
                Rectangle {
                    id: quitAction
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: quitText.implicitWidth + 28
                    height: 28
                    radius: 8
                    color: Theme.dark ? "#3A3A3C" : "#E4E4E6"
                    PlainText {
                        id: quitText
                        anchors.centerIn: parent
                        text: "Quit"
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                }
            }
        }

        Repeater {
            model: root.model ? root.model.levels : []

            delegate: Item {
                id: level
                required property var modelData
                readonly property bool chosen: modelData.preset === root.preset

                objectName: "level-" + modelData.preset
                width: parent.width
                height: levelColumn.implicitHeight + 20
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.title
                Accessible.checked: chosen

                Card {
                    anchors.fill: parent
                    radius: 12
                    visible: !level.chosen
                }
                Chosen {
                    anchors.fill: parent
                    radius: 12
                    on: level.chosen
                }

                Column {
                    id: levelColumn
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 7

                    Row {
                        spacing: 9
                        width: parent.width
                        RadioDot {
                            anchors.verticalCenter: parent.verticalCenter
                            on: level.chosen
                        }
                        PlainText {
                            id: levelTitle
                            anchors.verticalCenter: parent.verticalCenter
                            text: level.modelData.title
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 14 - levelTitle.width - 18
                            text: level.modelData.description
                            font.pixelSize: 12
                            color: Theme.secondary
                            elide: Text.ElideRight
                        }
                    }

                    FlowLayout {
                        objectName: "chips"
                        visible: level.chosen
                        x: 23
                        width: parent.width - 23
                        height: implicitHeight
                        spacing: 4
                        leading: true

                        Repeater {
                            model: level.chosen && root.model ? root.model.chips : []
                            delegate: Rectangle {
                                required property var modelData
                                implicitWidth: chipText.implicitWidth + 16
                                implicitHeight: 20
                                radius: 10
                                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b,
                                               modelData.dim ? 0.05 : 0.1)
                                PlainText {
                                    id: chipText
                                    anchors.centerIn: parent
                                    text: parent.modelData.title
                                    font.pixelSize: 11
                                    color: parent.modelData.dim ? Theme.secondary : Theme.primary
                                }
                            }
                        }
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.model.apply(level.modelData.preset)
                }
            }
        }

        ChangeLaterNote {
            anchors.horizontalCenter: parent.horizontalCenter
            place: "Alerts"
        }
    }
}
