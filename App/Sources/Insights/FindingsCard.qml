import QtQuick
import Tavrix.UI

// The Insights page's "What stood out" card: one line per finding with a button that opens its section, or a
// line saying there is nothing yet.
Card {
    id: card

    /// The findings, each {symbol, section, title, detail, button}.
    property var findings: []
    /// The colour of the open buttons.
    property color tint: Theme.colors["metric.cpu"]
    /// The width the card's lines take when there are no findings to fill the row.
    readonly property real contentWidth: list.implicitWidth

    /// The user asked to open the section a finding is about.
    signal open(string section)

    implicitHeight: list.implicitHeight
    Column {
        id: list
        width: parent.width
        PlainText {
            padding: 14
            text: "What stood out"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        PlainText {
            visible: card.findings.length === 0
            leftPadding: 14
            rightPadding: 14
            bottomPadding: 14
            text: "Nothing yet. Findings appear as Tavrix learns how you use your computer."
            font.pixelSize: Math.round(12.5)
            color: Theme.secondary
        }
        Repeater {
            model: card.findings
            Column {
                width: list.width
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.quaternary
                    opacity: 0.5
                }
                Item {
                    width: parent.width
                    height: findingRow.implicitHeight + 20
                    Row {
                        id: findingRow
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 28
                        spacing: 12
                        IconChip {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: modelData.symbol
                            size: 28
                            color: Theme.colors["section." + modelData.section]
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 28 - openButton.width - 24
                            spacing: 2
                            PlainText {
                                width: parent.width
                                text: modelData.title
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            PlainText {
                                width: parent.width
                                text: modelData.detail
                                font.pixelSize: Math.round(12.5)
                                color: Theme.secondary
                                elide: Text.ElideRight
                            }
                        }
                        LinkButton {
                            id: openButton
                            objectName: "open-" + modelData.section
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.button
                            color: card.tint
                            onClicked: card.open(modelData.section)
                        }
                    }
                }
            }
        }
    }
}
