import QtQuick
import Tavrix.UI

// The alerts set-up: three levels, the kinds the chosen one turns on, and what an alert looks like.
Item {
    id: root

    property var model: null
    readonly property string preset: model ? model.preset : "important"

    StepPage {
        width: parent.width
        title: "When should your notch speak up?"
        subtitle: "This is what an alert looks like. It tucks away by itself."

        ScreenTop {
            width: parent.width
            height: 104

            // The opened notch showing an alert, or the closed notch for "Never".
            Rectangle {
                objectName: "example"
                visible: root.preset !== "never"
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
                visible: root.preset === "never"
                anchors.horizontalCenter: parent.horizontalCenter
                y: -12
                width: 190
                height: 32 + 12
                radius: 12
                color: "black"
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
