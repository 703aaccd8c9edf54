import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// How busy each core is: the performance group, then the efficiency group, every core's column the same
// width in both; a group without cores is hidden. `cores`: {performance, efficiency}, each {title, average, help,
// name, opacity, loads, texts}.
Item {
    id: root

    property var cores
    property var model
    property color color: Theme.primary

    // The counts change far more rarely than the loads: the widths follow the counts alone.
    readonly property int performanceCount: cores.performance.loads.length
    readonly property int efficiencyCount: cores.efficiency.loads.length
    readonly property var widths: model.coreWidths(width, performanceCount, efficiencyCount)

    implicitHeight: 100

    Row {
        spacing: 18

        Repeater {
            // A count, not a list: the two groups stay in place from one snapshot to the next.
            model: 2

            Item {
                id: group
                readonly property var info: index === 0 ? root.cores.performance : root.cores.efficiency
                // A kind of core the processor lacks keeps its place, 0 wide, but shows nothing.
                readonly property bool shown: info.loads.length > 0
                width: root.widths[index]
                height: 100
                clip: true
                Accessible.role: Accessible.StaticText
                Accessible.name: info.name
                Accessible.ignored: !shown

                ColumnLayout {
                    visible: group.shown
                    width: group.width
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 5
                        PlainText {
                            Layout.preferredWidth: Math.min(implicitWidth, Math.max(0, group.width - averageText.implicitWidth - 33))
                            text: group.info.title
                            elide: Text.ElideRight
                            font.pixelSize: Math.round(11.5)
                            font.weight: Font.Medium
                            color: Theme.secondary
                        }
                        InfoTip { text: group.info.help }
                        Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
                        PlainText {
                            id: averageText
                            text: group.info.average
                            font.pixelSize: Math.round(11.5)
                            font.weight: Font.DemiBold
                        }
                    }

                    Row {
                        id: bars
                        readonly property int count: group.info.loads.length
                        readonly property real cell: count > 0 ? (group.width - 4 * (count - 1)) / count : 0
                        spacing: 4
                        Accessible.ignored: true

                        Repeater {
                            model: bars.count

                            Column {
                                width: bars.cell
                                spacing: 4

                                Item {
                                    width: parent.width
                                    height: 54
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 3
                                        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(0, 0, 0, 0.07)
                                    }
                                    Rectangle {
                                        anchors.bottom: parent.bottom
                                        width: parent.width
                                        height: root.model.coreFill(group.info.loads[index])
                                        radius: 3
                                        color: root.color
                                        opacity: group.info.opacity
                                    }
                                }
                                PlainText {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    text: group.info.texts[index]
                                    font.pixelSize: 10
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: 7
                                    color: Theme.secondary
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
