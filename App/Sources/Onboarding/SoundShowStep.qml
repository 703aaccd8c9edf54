import QtQuick
import QtQml.Models
import QtQuick.Controls.Basic as C
import Tavrix.UI

// The third page: three sample apps, each with its own volume, mute and output, over this machine's real
// output devices. It only shows: no sound, device or setting changes.
Item {
    id: root

    property var model: null
    readonly property color accent: SetupPalette.color("sound", Theme.dark)

    StepPage {
        width: parent.width
        title: "Every app, its own volume"
        subtitle: "Try it: drag, mute, or choose where each one plays."

        Card {
            width: parent.width
            height: column.height + 12
            radius: 14

            Column {
                id: column
                y: 6
                width: parent.width

                Repeater {
                    // Rows by their place, so a change of one value keeps its row (and a slider held mid-drag).
                    model: root.model ? root.model.rows.length : 0

                    delegate: Column {
                        id: line
                        required property int index
                        readonly property var modelData: root.model.rows[index]
                        width: parent.width

                        Rectangle {
                            visible: line.index > 0
                            width: parent.width
                            height: 1
                            color: Theme.cardBorder
                            opacity: 0.5
                        }

                        Item {
                            objectName: "soundRow-" + line.modelData.name
                            width: parent.width
                            height: 48

                            ThemeIconPicture {
                                id: icon
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: 26
                                height: 26
                                name: line.modelData.icon
                                opacity: line.modelData.muted ? 0.35 : 1
                            }

                            PlainText {
                                id: nameText
                                anchors.left: icon.right
                                anchors.leftMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                width: 84
                                text: line.modelData.name
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }

                            AppMuteButton {
                                id: mute
                                objectName: "mute"
                                anchors.left: nameText.right
                                anchors.leftMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                name: line.modelData.name
                                muted: line.modelData.muted
                                silent: line.modelData.silent
                                size: 12
                                onToggle: root.model.toggleMute(line.index)
                            }

                            C.Slider {
                                id: slider
                                objectName: "slider"
                                anchors.left: mute.right
                                anchors.leftMargin: 12
                                anchors.right: valueText.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                from: 0
                                to: 1
                                value: line.modelData.sliderValue
                                focusPolicy: Qt.NoFocus
                                Accessible.name: line.modelData.name + " volume"
                                onMoved: root.model.setVolume(line.index, value)

                                background: Rectangle {
                                    x: slider.leftPadding
                                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                                    width: slider.availableWidth
                                    height: 4
                                    radius: 2
                                    color: Theme.quaternary

                                    Rectangle {
                                        width: slider.visualPosition * parent.width
                                        height: parent.height
                                        radius: 2
                                        color: line.modelData.muted ? Theme.secondary : root.accent
                                    }
                                }
                                handle: Rectangle {
                                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                                    width: 16
                                    height: 16
                                    radius: 8
                                    color: "white"
                                    border.width: 1
                                    border.color: Qt.rgba(0, 0, 0, 0.15)
                                }
                            }

                            PlainText {
                                id: valueText
                                objectName: "value"
                                anchors.right: outputButton.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                width: 48
                                horizontalAlignment: Text.AlignRight
                                text: line.modelData.valueText
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.secondary
                            }

                            Item {
                                id: outputButton
                                objectName: "output"
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: 38
                                height: 24
                                Accessible.role: Accessible.ButtonMenu
                                Accessible.name: line.modelData.accessibility

                                SymbolIcon {
                                    anchors.centerIn: parent
                                    symbol: line.modelData.symbol
                                    size: 14
                                    color: line.modelData.chosen ? Theme.primary : Theme.secondary
                                }
                                MouseArea {
                                    id: outputArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    onClicked: menu.popup(outputButton, 0, outputButton.height)
                                }
                                C.ToolTip {
                                    visible: outputArea.containsMouse && !menu.visible
                                    delay: 600
                                    contentItem: PlainText {
                                        text: line.modelData.tooltip
                                        font.pixelSize: 12
                                    }
                                }

                                C.Menu {
                                    id: menu
                                    objectName: "outputMenu"

                                    C.MenuItem {
                                        objectName: "same"
                                        contentItem: Row {
                                            spacing: 6
                                            SymbolIcon {
                                                symbol: "checkmark"
                                                size: 13
                                                opacity: line.modelData.chosen ? 0 : 1
                                            }
                                            PlainText {
                                                text: "Same as the computer"
                                            }
                                        }
                                        onTriggered: root.model.chooseOutput(line.index, "")
                                    }
                                    C.MenuSeparator {}
                                    Instantiator {
                                        model: root.model ? root.model.outputs : []
                                        onObjectAdded: (index, object) => menu.insertItem(index + 2, object)
                                        onObjectRemoved: (index, object) => menu.removeItem(object)
                                        delegate: C.MenuItem {
                                            required property var modelData
                                            objectName: "device-" + modelData.name
                                            contentItem: Row {
                                                spacing: 6
                                                SymbolIcon {
                                                    symbol: "checkmark"
                                                    size: 13
                                                    opacity: line.modelData.outputUID === modelData.uid ? 1 : 0
                                                }
                                                PlainText {
                                                    text: modelData.name
                                                    maximumLineCount: 1
                                                    elide: Text.ElideRight
                                                    width: Math.min(implicitWidth, 260)
                                                }
                                            }
                                            onTriggered: root.model.chooseOutput(line.index, modelData.uid)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "note"
            text: root.model ? root.model.note : ""
            font.pixelSize: 12
            color: Theme.secondary
        }
    }
}
