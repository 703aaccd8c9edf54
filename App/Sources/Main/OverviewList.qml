import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The Overview's list layout: one 40-point row per tile on a card, separated by thin lines. A row shows
// the page's name, its figure, a graph, the reading's note and the app that uses the most; a click toggles
// its top-apps panel, which hangs below the row at its trailing end.
Item {
    id: root

    property SnapshotHandle snapshot: null
    property OverviewModel overview: null
    property string peek: ""

    signal peekRequested(string section)
    signal openRequested(string section)

    implicitHeight: rows.implicitHeight

    Card {
        anchors.fill: parent
        radius: 14
    }

    Column {
        id: rows
        width: root.width

        Repeater {
            model: root.overview ? root.overview.cards : []

            Item {
                id: entry
                required property string modelData
                required property int index
                readonly property bool peeking: root.peek === modelData
                readonly property var tileData: root.overview ? root.overview.tile(modelData, root.overview.tilesRevision) : undefined
                width: rows.width
                height: 40 + (separator.visible ? 1 : 0)
                z: peeking ? 1 : 0

                SectionModel {
                    id: sectionModel
                    section: entry.modelData
                }
                MetricModel {
                    id: metricModel
                    metric: sectionModel.metric
                    snapshot: root.snapshot
                }

                Item {
                    id: row
                    objectName: "row-" + entry.modelData
                    width: parent.width
                    height: 40
                    opacity: root.peek !== "" && !entry.peeking ? 0.55 : 1
                    Behavior on opacity {
                        NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: sectionModel.title
                    Accessible.description: "Show top apps"
                    Accessible.onPressAction: root.peekRequested(entry.modelData)

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.peekRequested(entry.modelData)
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 6
                        spacing: 16

                        Row {
                            Layout.preferredWidth: 150
                            spacing: 9
                            IconChip {
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: sectionModel.symbol
                                color: Theme.dark ? sectionModel.color.dark : sectionModel.color.light
                                size: 18
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: sectionModel.title
                                font.pixelSize: 13
                                font.weight: Font.Medium
                            }
                        }
                        Item {
                            Layout.preferredWidth: 120
                            Layout.fillHeight: true
                            PlainText {
                                id: figure
                                anchors.verticalCenter: parent.verticalCenter
                                text: metricModel.value
                                font.pixelSize: 16
                                font.bold: true
                            }
                            PlainText {
                                x: figure.implicitWidth + 2
                                anchors.baseline: figure.baseline
                                text: metricModel.unit
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Theme.secondary
                            }
                        }
                        Item {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 24
                            Sparkline {
                                anchors.fill: parent
                                color: entry.modelData === "network" ? (Theme.dark ? "#8079FF" : "#5048C4")
                                       : (Theme.dark ? metricModel.color.dark : metricModel.color.light)
                                points: root.overview
                                        ? root.overview.seriesOf(metricModel.metric, root.overview.revision) || [] : []
                            }
                            Sparkline {
                                anchors.fill: parent
                                visible: entry.modelData === "network"
                                color: Theme.colors.uploadColor
                                points: visible && root.overview
                                        ? root.overview.seriesOf("upload", root.overview.revision) || [] : []
                            }
                        }
                        PlainText {
                            Layout.preferredWidth: 150
                            text: metricModel.note
                            font.pixelSize: 12
                            color: Theme.secondary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        PlainText {
                            objectName: "top"
                            Layout.preferredWidth: 170
                            text: entry.tileData ? entry.tileData.top : ""
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        OpenArrow {
                            objectName: "openArrow"
                            title: sectionModel.title
                            onClicked: root.openRequested(entry.modelData)
                        }
                    }
                }

                Rectangle {
                    id: separator
                    visible: entry.index < (root.overview ? root.overview.cards.length : 0) - 1
                    y: 40
                    x: 14
                    width: parent.width - 14
                    height: 1
                    color: Theme.cardBorder
                    opacity: root.peek !== "" ? 0.6 * 0.55 : 0.6
                }

                TopAppsPeek {
                    objectName: "peekPanel"
                    readonly property var data: entry.tileData ? entry.tileData.peek : null
                    readonly property bool shown: entry.peeking && data !== null
                    width: 340
                    x: parent.width - 10 - width
                    y: 40 + 4 + (shown ? 0 : -4)
                    z: 2
                    opacity: shown ? 1 : 0
                    visible: opacity > 0
                    enabled: false
                    peek: visible ? data : null
                    tint: Theme.dark ? metricModel.color.dark : metricModel.color.light
                    Behavior on opacity {
                        NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
                    }
                    Behavior on y {
                        NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
                    }
                }
            }
        }
    }
}
