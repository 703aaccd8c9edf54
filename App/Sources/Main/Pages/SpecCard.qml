import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// A detail card drawn from its description: {title, note, spacing, blocks}.
DetailCard {
    id: root

    property var spec
    property var model
    property color accent: Theme.primary

    title: spec ? spec.title : ""
    note: spec ? spec.note : ""
    contentSpacing: spec ? spec.spacing : 10

    function pick(pair) {
        return pair ? (Theme.dark ? pair.dark : pair.light) : Theme.primary
    }

    Repeater {
        model: root.spec ? root.spec.blocks.length : 0

        Loader {
            id: slot
            readonly property var block: root.spec.blocks[index]
            Layout.fillWidth: true
            sourceComponent: {
                switch (block.kind) {
                case "split": return splitBlock
                case "meter": return meterBlock
                case "info": return infoBlock
                case "text": return textBlock
                case "figure": return figureBlock
                case "level": return levelBlock
                case "cores": return coresBlock
                }
                return null
            }

            Component {
                id: splitBlock
                SplitBar {
                    width: slot.width
                    parts: slot.block.parts
                    columns: slot.block.columns
                }
            }
            Component {
                id: meterBlock
                MeterRow {
                    width: slot.width
                    label: slot.block.label
                    fraction: slot.block.fraction
                    value: slot.block.value
                    color: root.pick(slot.block.color)
                    help: slot.block.help
                }
            }
            Component {
                id: infoBlock
                InfoRow {
                    width: slot.width
                    label: slot.block.label
                    value: slot.block.value
                }
            }
            Component {
                id: textBlock
                PlainText {
                    width: slot.width
                    elide: Text.ElideRight
                    text: slot.block.text
                    font.pixelSize: Math.round(slot.block.caption ? 11.5 : 12.5)
                    color: Theme.secondary
                }
            }
            Component {
                id: figureBlock
                Item {
                    implicitWidth: figureValue.implicitWidth + 3 + figureUnit.implicitWidth
                    implicitHeight: figureValue.implicitHeight
                    PlainText {
                        id: figureValue
                        text: slot.block.value
                        font.pixelSize: 28
                        font.bold: true
                        color: root.pick(slot.block.color)
                    }
                    PlainText {
                        id: figureUnit
                        x: figureValue.implicitWidth + 3
                        anchors.baseline: figureValue.baseline
                        text: slot.block.unit
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.secondary
                    }
                }
            }
            Component {
                id: levelBlock
                Item {
                    width: slot.width
                    implicitHeight: 8
                    Rectangle {
                        anchors.fill: parent
                        radius: 4
                        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
                    }
                    Rectangle {
                        width: parent.width * slot.block.fraction
                        height: parent.height
                        radius: 4
                        color: root.pick(slot.block.color)
                    }
                }
            }
            Component {
                id: coresBlock
                CoresView {
                    width: slot.width
                    cores: slot.block
                    model: root.model
                    color: root.accent
                }
            }
        }
    }
}
