import QtQuick
import Tavrix.UI

// The fourth page: three promises in one card.
Item {
    id: root

    readonly property color green: SetupPalette.color("privacy", Theme.dark)
    readonly property var promises: [
        { symbol: "lock.fill", title: "Nothing leaves your computer", text: "No data collected, no analytics." },
        { symbol: "person.crop.circle.badge.xmark", title: "No account", text: "No sign-up, no login." },
        { symbol: "speaker.slash.fill", title: "Sound is never recorded",
          text: "It only passes through, to set each app’s volume." }
    ]

    StepPage {
        width: parent.width
        title: "Private by design"
        subtitle: "What happens on your computer stays on your computer."

        Card {
            width: parent.width
            height: 3 * 58 + 2
            radius: 14

            Column {
                anchors.fill: parent

                Repeater {
                    model: root.promises

                    delegate: Column {
                        required property var modelData
                        required property int index
                        width: parent.width

                        Rectangle {
                            visible: index > 0
                            width: parent.width
                            height: 1
                            color: Theme.cardBorder
                            opacity: 0.5
                        }

                        Item {
                            width: parent.width
                            height: 58

                            Rectangle {
                                id: chip
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: 34
                                height: 34
                                radius: 10
                                color: Qt.rgba(root.green.r, root.green.g, root.green.b, 0.14)

                                SymbolIcon {
                                    anchors.centerIn: parent
                                    symbol: modelData.symbol
                                    size: 15
                                    color: root.green
                                }
                            }

                            Column {
                                anchors.left: chip.right
                                anchors.leftMargin: 14
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2

                                PlainText {
                                    text: modelData.title
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                                PlainText {
                                    width: parent.width
                                    text: modelData.text
                                    font.pixelSize: 13
                                    color: Theme.secondary
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
