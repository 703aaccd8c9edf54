import QtQuick
import Tavrix.UI

// The permissions page: capturing other apps' sound and Bluetooth, each allowed, refused or offered.
Item {
    id: root

    property var model: null

    StepPage {
        width: parent.width
        title: "Two permissions"
        subtitle: "Only if you haven’t allowed them yet. Both optional."

        Card {
            width: parent.width
            height: rows.height
            radius: 14

            Column {
                id: rows
                width: parent.width

                Repeater {
                    model: root.model ? root.model.rows : []

                    delegate: Column {
                        id: line
                        required property var modelData
                        required property int index
                        width: parent.width

                        Rectangle {
                            visible: line.index > 0
                            width: parent.width
                            height: 1
                            color: Theme.cardBorder
                            opacity: 0.5
                        }

                        Item {
                            objectName: "permission-" + line.index
                            width: parent.width
                            height: 36 + 32

                            IconChip {
                                id: chip
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                size: 36
                                symbol: line.modelData.symbol
                                color: Theme.colors["section." + line.modelData.section]
                            }

                            Column {
                                anchors.left: chip.right
                                anchors.leftMargin: 14
                                anchors.right: status.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 3
                                PlainText {
                                    text: line.modelData.title
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                                PlainText {
                                    width: parent.width
                                    text: line.modelData.detail
                                    font.pixelSize: 13
                                    color: Theme.secondary
                                    elide: Text.ElideRight
                                }
                            }

                            Item {
                                id: status
                                objectName: "status"
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: 130
                                height: 32
                                readonly property string state: line.modelData.state

                                Row {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: status.state === "granted"
                                    spacing: 5
                                    SymbolIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        symbol: "checkmark.circle.fill"
                                        size: 14
                                        color: Theme.good
                                    }
                                    PlainText {
                                        objectName: "allowed"
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Allowed"
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                        color: Theme.good
                                    }
                                }

                                PlainText {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: status.state === "denied"
                                    text: "Off in System Settings"
                                    font.pixelSize: 12
                                    color: Theme.secondary
                                }

                                PillButton {
                                    objectName: "allow"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: status.state === "ask"
                                    width: 64 + 20
                                    implicitHeight: 28
                                    text: "Allow"
                                    onClicked: root.model.allow(line.index)
                                }
                            }
                        }
                    }
                }
            }
        }

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Nothing is recorded, and nothing leaves your computer."
            font.pixelSize: 12
            color: Theme.secondary
        }
    }
}
