import QtQuick
import Tavrix.UI

// The notch set-up: what stands left and right of the notch and how the figures look. Each choice is
// written at once; the preview draws the sides with the real notch's side view.
Item {
    id: root

    property var monitor: null
    property var model: null
    readonly property bool gauges: model ? model.style === "gauges" : true
    readonly property bool labels: model ? model.labels : true

    Component.onCompleted: if (model) model.appeared()
    Component.onDestruction: leave()
    // Called as the page starts to fade out: it stops counting as an open view at once.
    function leave() { if (model) model.disappeared(); }

    StepPage {
        width: parent.width
        title: "What should sit beside your notch?"
        subtitle: "Choose each side. The preview changes as you pick."

        ScreenTop {
            width: parent.width
            height: 58

            Rectangle {
                objectName: "notchPreview"
                anchors.horizontalCenter: parent.horizontalCenter
                y: -12
                width: leftSlot.width + 150 + rightSlot.width
                height: 32 + 12
                radius: 12
                color: "black"

                Behavior on width { NumberAnimation { duration: Theme.curves.navigation.duration } }

                Item {
                    id: leftSlot
                    y: 12
                    width: root.model ? root.model.leftWidth : 0
                    height: 32
                    clip: true
                    NotchSide {
                        anchors.centerIn: parent
                        stored: root.model ? root.model.left : "none"
                        monitor: root.monitor
                        gauges: root.gauges
                        labels: root.labels
                        leading: true
                    }
                }
                Item {
                    id: rightSlot
                    x: leftSlot.width + 150
                    y: 12
                    width: root.model ? root.model.rightWidth : 0
                    height: 32
                    clip: true
                    NotchSide {
                        anchors.centerIn: parent
                        stored: root.model ? root.model.right : "none"
                        monitor: root.monitor
                        gauges: root.gauges
                        labels: root.labels
                        leading: false
                    }
                }
            }
        }

        Row {
            width: parent.width
            spacing: 12

            Repeater {
                model: [{ title: "LEFT OF THE NOTCH", leading: true }, { title: "RIGHT OF THE NOTCH", leading: false }]

                delegate: SetupCard {
                    id: column
                    required property var modelData
                    objectName: modelData.leading ? "leftColumn" : "rightColumn"
                    width: (parent.width - 12) / 2
                    title: modelData.title

                    Column {
                        width: parent.width
                        spacing: 1

                        Repeater {
                            model: root.model ? (column.modelData.leading ? root.model.leftRows : root.model.rightRows) : []

                            delegate: Item {
                                id: option
                                required property var modelData
                                objectName: "option-" + modelData.tag
                                width: parent.width
                                height: 28
                                opacity: modelData.taken ? 0.35 : 1
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: modelData.name
                                Accessible.checked: modelData.selected

                                Chosen {
                                    anchors.fill: parent
                                    radius: 8
                                    on: option.modelData.selected
                                }

                                Rectangle {
                                    id: chip
                                    x: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 86
                                    height: 24
                                    radius: 6
                                    color: "black"
                                    clip: true

                                    NotchSide {
                                        anchors.centerIn: parent
                                        visible: option.modelData.tag !== "none"
                                        stored: option.modelData.tag
                                        monitor: root.monitor
                                        gauges: root.gauges
                                        labels: root.labels
                                        leading: column.modelData.leading
                                    }
                                    PlainText {
                                        anchors.centerIn: parent
                                        visible: option.modelData.tag === "none"
                                        text: "empty"
                                        font.pixelSize: 11
                                        color: Qt.rgba(110 / 255, 110 / 255, 115 / 255, 1)
                                    }
                                }

                                PlainText {
                                    anchors.left: chip.right
                                    anchors.leftMargin: 8
                                    anchors.right: hint.left
                                    anchors.rightMargin: 4
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: option.modelData.name
                                    font.pixelSize: 13
                                    elide: Text.ElideRight
                                }

                                PlainText {
                                    id: hint
                                    anchors.right: parent.right
                                    anchors.rightMargin: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: option.modelData.taken
                                    width: visible ? implicitWidth : 0
                                    text: option.modelData.hint
                                    font.pixelSize: 11
                                    color: Theme.secondary
                                }

                                MouseArea {
                                    anchors.fill: parent
                                    enabled: !option.modelData.taken
                                    onClicked: {
                                        if (column.modelData.leading) root.model.setLeft(option.modelData.tag);
                                        else root.model.setRight(option.modelData.tag);
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        SetupCard {
            width: parent.width
            title: "SHOW AS"

            PictureSegments {
                objectName: "look"
                width: parent.width
                options: [{ value: "names", name: "Rings & names" }, { value: "rings", name: "Rings" },
                          { value: "numbers", name: "Numbers" }]
                selection: root.model ? root.model.look : "names"
                onPicked: value => root.model.setLook(value)
                picture: Component {
                    Item {
                        readonly property string look: parent ? parent.value : "names"
                        implicitWidth: look === "names" ? 52 : look === "rings" ? 20 : 30
                        implicitHeight: 20

                        NotchSide {
                            anchors.centerIn: parent
                            visible: parent.look !== "numbers"
                            scale: 0.8
                            stored: "cpu"
                            monitor: root.monitor
                            gauges: true
                            labels: parent.look === "names"
                            leading: true
                        }
                        PlainText {
                            anchors.centerIn: parent
                            visible: parent.look === "numbers"
                            text: root.model ? root.model.numbersPicture() : "–%"
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: "white"
                        }
                    }
                }
            }
        }

        ChangeLaterNote {
            anchors.horizontalCenter: parent.horizontalCenter
            place: "Notch"
        }
    }
}
