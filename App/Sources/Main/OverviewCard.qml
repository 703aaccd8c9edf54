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
    readonly property var tileData: overview ? overview.tile(section, overview.tilesRevision) : undefined
    readonly property var peekData: tileData ? tileData.peek : null
    readonly property color tint: Theme.dark ? metricModel.color.dark : metricModel.color.light

    implicitHeight: content.implicitHeight + 28

    // Room for the detail figures beside the big figure, and below it; the figures go below once they no longer
    // read beside it, and come back only with some room to spare, so a figure that grows and shrinks by a digit
    // each turn does not move them back and forth.
    readonly property real figuresRoomBeside: width - 28 - big.implicitWidth - 2 * 14 - 1
    readonly property real figuresRoomBelow: width - 28
    readonly property real figuresNeed: details ? grid.readableWidth(2) : 0
    property bool stacked: false
    function restack() {
        if (!details || width <= 0) stacked = false;
        else if (!stacked && figuresRoomBeside < figuresNeed) stacked = true;
        else if (stacked && figuresRoomBeside >= figuresNeed + 16) stacked = false;
    }
    onFiguresRoomBesideChanged: restack()
    onFiguresNeedChanged: restack()
    onDetailsChanged: restack()
    Component.onCompleted: restack()
    Accessible.role: Accessible.Button
    Accessible.name: sectionModel.title
    Accessible.description: "Show top apps"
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
            height: parent.height - 28
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                IconChip {
                    objectName: "icon-" + root.section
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

            // The big figure with the detail figures beside it; on a card too narrow for them to read there,
            // the detail figures go below it (in one column when even two do not fit the card's width).
            GridLayout {
                Layout.fillWidth: true
                columns: root.stacked ? 1 : 3
                columnSpacing: 14
                rowSpacing: 8
                Item {
                    Layout.preferredWidth: big.implicitWidth
                    Layout.preferredHeight: root.stacked ? big.implicitHeight : 64
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    BigNumber {
                        id: big
                        anchors.verticalCenter: parent.verticalCenter
                        value: metricModel.value
                        unit: metricModel.unit
                        size: root.details ? 30 : 38
                    }
                }
                Rectangle {
                    visible: root.details && !root.stacked
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 56
                    Layout.alignment: Qt.AlignVCenter
                    color: Theme.cardBorder
                }
                Item {
                    visible: root.details
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: grid.implicitHeight
                    Layout.alignment: Qt.AlignVCenter
                    clip: true
                    StatGrid {
                        id: grid
                        width: parent.width
                        columns: root.stacked && root.figuresRoomBelow < readableWidth(2) ? 1 : 2
                        stats: metricModel.overviewStats
                    }
                }
                Item {
                    visible: !root.details
                    Layout.fillWidth: true
                }
            }

            Item {
                Layout.fillHeight: true
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 44

                // Its figures are read each turn only while there is a battery: `hasBattery` changes only when
                // one comes or goes, and reading `snapshot.valid` is what ties the figures to the turns.
                readonly property bool hasBattery: root.section === "power" && !!root.snapshot
                                                   && root.snapshot.hasBattery
                readonly property var battery: hasBattery && root.snapshot.valid
                                               ? BatteryBarFigures.battery(root.snapshot) : null
                readonly property bool showsBattery: battery !== null && !!battery.present

                BatteryBar {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    visible: parent.showsBattery
                    battery: parent.showsBattery ? parent.battery : ({present: false})
                }
                StorageBar {
                    anchors.fill: parent
                    visible: root.section === "disk"
                    used: visible && root.snapshot && root.snapshot.valid ? StorageBarFigures.used(root.snapshot) : null
                    color: Theme.dark ? "#2EC4B0" : "#1A8A7C"
                }
                Sparkline {
                    anchors.fill: parent
                    visible: root.section !== "disk" && !parent.showsBattery
                    color: root.section === "network" ? (Theme.dark ? "#8079FF" : "#5048C4") : root.tint
                    points: root.overview ? root.overview.seriesOf(metricModel.metric, root.overview.revision) || [] : []
                }
                Sparkline {
                    anchors.fill: parent
                    visible: root.section === "network"
                    color: Theme.colors.uploadColor
                    points: visible && root.overview ? root.overview.seriesOf("upload", root.overview.revision) || [] : []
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
        // A hidden panel holds no rows, so it does no work each turn.
        peek: visible ? root.peekData : null
        tint: root.tint
        Behavior on opacity {
            NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
        }
        Behavior on y {
            NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
        }
    }
}
