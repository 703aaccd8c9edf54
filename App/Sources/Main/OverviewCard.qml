import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// One tile of the Overview grid: the metric's chip, title, status and arrow; its big figure and, with
// `details`, four figures beside it; a live graph at the bottom. A click toggles the top-apps panel, which
// hangs below the card while `peeking`.
Item {
    id: root

    property string section
    property SnapshotHandle snapshot: null
    property OverviewModel overview: null
    property bool peeking: false
    property bool details: true

    signal peekRequested()
    signal openRequested()

    readonly property bool hovering: hover.hovered
    readonly property var peekData: overview && overview.tiles[section] ? overview.tiles[section].peek : null
    readonly property color tint: Theme.dark ? metricModel.color.dark : metricModel.color.light

    implicitHeight: content.implicitHeight + 28
    Accessible.role: Accessible.Button
    Accessible.name: sectionModel.title
    Accessible.onPressAction: root.peekRequested()

    SectionModel {
        id: sectionModel
        section: root.section
    }
    MetricModel {
        id: metricModel
        metric: sectionModel.metric
        snapshot: root.snapshot
    }

    HoverHandler {
        id: hover
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.peekRequested()
    }

    Item {
        id: face
        width: root.width
        height: root.height
        y: root.hovering ? -2 : 0
        Behavior on y {
            NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
        }

        Card {
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b,
                                  root.hovering || root.peeking ? 0.14 : 0)
        }

        ColumnLayout {
            id: content
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                IconChip {
                    symbol: sectionModel.symbol
                    color: Theme.dark ? sectionModel.color.dark : sectionModel.color.light
                    size: 22
                }
                PlainText {
                    text: sectionModel.title
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 4
                }
                StatusPill {
                    visible: metricModel.hasStatus
                    text: metricModel.statusText
                    tone: metricModel.statusTone
                }
                OpenArrow {
                    objectName: "openArrow"
                    title: sectionModel.title
                    onClicked: root.openRequested()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                spacing: 14
                BigNumber {
                    value: metricModel.value
                    unit: metricModel.unit
                    size: root.details ? 30 : 38
                }
                Rectangle {
                    visible: root.details
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 56
                    color: Theme.cardBorder
                }
                Item {
                    visible: root.details
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: grid.implicitHeight
                    clip: true
                    StatGrid {
                        id: grid
                        width: parent.width
                        columns: 2
                        stats: metricModel.overviewStats
                    }
                }
                Item {
                    visible: !root.details
                    Layout.fillWidth: true
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 44

                Sparkline {
                    anchors.fill: parent
                    color: root.section === "network" ? (Theme.dark ? "#8079FF" : "#5048C4") : root.tint
                    points: root.overview && root.overview.series[metricModel.metric] ? root.overview.series[metricModel.metric] : []
                }
                Sparkline {
                    anchors.fill: parent
                    visible: root.section === "network"
                    color: Theme.colors.uploadColor
                    points: visible && root.overview && root.overview.series.upload ? root.overview.series.upload : []
                }
            }
        }
    }

    // The panel hangs below the card, over the next row; it takes no clicks.
    TopAppsPeek {
        id: panel
        objectName: "peekPanel"
        x: 12
        width: root.width - 24
        y: root.height + 6 + (shown ? 0 : -4)
        z: 2
        readonly property bool shown: root.peeking && root.peekData !== null
        opacity: shown ? 1 : 0
        visible: opacity > 0
        enabled: false
        peek: root.peekData
        tint: root.tint
        Behavior on opacity {
            NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
        }
        Behavior on y {
            NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
        }
    }
}
