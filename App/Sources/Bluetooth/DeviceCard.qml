import QtQuick
import Tavrix.UI

// One connected device: its symbol, name and kind, its batteries, and a footnote beside Disconnect.
// `device` is a card of the Bluetooth page model's state.
Card {
    id: root

    property var device: ({})
    signal disconnect()

    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 0

        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                width: 34
                height: 34
                radius: 9
                color: Qt.rgba(Theme.quaternary.r, Theme.quaternary.g, Theme.quaternary.b, Theme.quaternary.a * 0.7)
                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: root.device.symbol || ""
                    size: 15
                    color: Theme.secondary
                }
            }
            Column {
                width: parent.width - 44 - pill.width - 10
                spacing: 1
                PlainText {
                    width: parent.width
                    text: root.device.name || ""
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PlainText {
                    width: parent.width
                    text: root.device.subtitle || ""
                    font.pixelSize: Math.round(11.5)
                    color: Theme.secondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            StatusPill {
                id: pill
                text: "Connected"
                tone: "good"
            }
        }

        Item {
            width: parent.width
            height: Math.max(84, batteries.implicitHeight)

            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                visible: !root.device.batteries || root.device.batteries.length === 0
                text: "This device doesn’t share its battery level with Linux."
                font.pixelSize: Math.round(12.5)
                color: Theme.secondary
                wrapMode: Text.Wrap
            }

            Column {
                id: batteries
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 10
                Repeater {
                    model: root.device.batteries || []
                    Row {
                        width: batteries.width
                        spacing: 12
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.label + " " + modelData.text
                        PlainText {
                            width: 60
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.label
                            font.pixelSize: Math.round(12.5)
                            color: Theme.secondary
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            id: track
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 60 - 44 - 24
                            height: 5
                            radius: 2.5
                            color: Theme.quaternary
                            Rectangle {
                                height: parent.height
                                radius: 2.5
                                width: track.width * modelData.fraction
                                color: modelData.low ? Theme.colors["metric.memory"] : Theme.good
                            }
                        }
                        PlainText {
                            width: 44
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: modelData.text
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.quaternary
            opacity: 0.6
        }

        Item {
            width: parent.width
            height: 10 + Math.max(footnote.implicitHeight, button.implicitHeight)
            PlainText {
                id: footnote
                y: 10 + (button.implicitHeight - implicitHeight) / 2
                width: parent.width - button.width - 12
                text: root.device.footnote || ""
                font.pixelSize: 12
                color: Theme.secondary
                elide: Text.ElideRight
            }
            BluetoothControlButton {
                id: button
                objectName: "disconnectButton"
                anchors.right: parent.right
                y: 10
                text: "Disconnect"
                busy: !!root.device.busy
                enabled: !!root.device.enabled
                onClicked: root.disconnect()
            }
        }
    }
}
