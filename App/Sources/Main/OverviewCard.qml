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

    // The detail figures stand beside the big figure (the number, 14, a divider, 14, then the figures in two
    // columns) whenever the card is wide enough for every figure to read there: short figures shrunk as far as
    // their text may, a figure that names its app whole with the first letters of the name. Only a narrower
    // card puts them below the number, all in one row when they read so (the card then grows by little more
    // than a line), else in two columns, else in one. Measured on the number as it stands beside the figures,
    // so the decision never feeds back on itself.
    readonly property real figuresRoomBeside: width - 28 - bigWithDetails.implicitWidth - 2 * 14 - 1
    readonly property real figuresRoomBelow: width - 28
    readonly property var figureStats: metricModel.overviewStats
    readonly property bool stacked: detailsShown > 0 && width > 0 && !figuresFit(figureStats, figuresRoomBeside, 2)
    readonly property int figuresColumns: {
        if (!stacked) return 2;
        const count = figureStats ? figureStats.length : 0;
        if (count > 2 && figuresFit(figureStats, figuresRoomBelow, count)) return count;
        return figuresFit(figureStats, figuresRoomBelow, 2) ? 2 : 1;
    }

    // Turning the details on or off fades the figures in or out, where they stand, while the number shrinks or
    // grows.
    property real detailsShown: details ? 1 : 0
    Behavior on detailsShown {
        NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
    }

    // The number as it stands beside the figures, measured whatever it shows now.
    BigNumber {
        id: bigWithDetails
        visible: false
        value: metricModel.value
        unit: metricModel.unit
        size: 30
    }
    FontMetrics {
        id: labelFont
        font.pixelSize: 11
    }
    FontMetrics {
        id: valueFont
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    // Whether `stats` read in `columns` columns `room` wide. Each cell may shrink as far as its texts may, and a
    // column takes its widest cell; below the columns' full width the grid gives each column its least width
    // plus the same share of what it could still take. A cell that names its app must keep its figure whole at
    // the smallest size and a few letters of the name.
    function figuresFit(stats, room, columns) {
        if (!stats || stats.length === 0) return true;
        columns = Math.max(1, Math.min(columns, stats.length));
        const least = [], full = [], named = [];
        for (let c = 0; c < columns; ++c) {
            least.push(0);
            full.push(0);
        }
        for (let i = 0; i < stats.length; ++i) {
            const stat = stats[i] || {};
            const column = i % columns;
            const natural = Math.ceil(Math.max(labelFont.advanceWidth(stat.label || ""),
                                               valueFont.advanceWidth(stat.value || "")));
            full[column] = Math.max(full[column], natural);
            if (stat.wide && stat.name && stat.figure) {
                least[column] = Math.max(least[column], 36);
                named.push({column: column, natural: natural, stat: stat});
            } else {
                // Any other cell is never narrower than its texts at their smallest (labels 9 of 11, values
                // 11 of 14).
                least[column] = Math.max(least[column], Math.ceil(Math.max(labelFont.advanceWidth(stat.label || "") * 9 / 11,
                                                                           valueFont.advanceWidth(stat.value || "") * 11 / 14)));
            }
        }
        const spacing = 14 * (columns - 1);
        const leastSum = least.reduce((a, b) => a + b, 0);
        const fullSum = full.reduce((a, b) => a + b, 0);
        if (room < leastSum + spacing) return false;
        const share = fullSum > leastSum ? Math.min(1, (room - spacing - leastSum) / (fullSum - leastSum)) : 1;
        for (const cell of named) {
            const given = Math.min(cell.natural,
                                   least[cell.column] + (full[cell.column] - least[cell.column]) * share);
            const whole = valueFont.advanceWidth(cell.stat.value);
            if (whole <= given) continue;
            // Shrunk with the width, down to 11 of its 14: then the name gives way, down to a few letters.
            const scale = Math.max(11, Math.floor(14 * given / whole)) / 14;
            const kept = cell.stat.name.length > 4 ? cell.stat.name.slice(0, 3) + "\u2026" : cell.stat.name;
            const needs = valueFont.advanceWidth(kept + " \u00B7 " + cell.stat.figure) * scale;
            if (needs > given || labelFont.advanceWidth(cell.stat.label) * 9 / 11 > given) return false;
        }
        return true;
    }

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
                    objectName: "cardTitle"
                    text: sectionModel.title
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 4
                }
                StatusPill {
                    objectName: "cardPill"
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
                        objectName: "cardNumber"
                        anchors.verticalCenter: parent.verticalCenter
                        value: metricModel.value
                        unit: metricModel.unit
                        size: 38 - 8 * root.detailsShown
                    }
                }
                Rectangle {
                    visible: root.detailsShown > 0 && !root.stacked
                    opacity: root.detailsShown
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 56
                    Layout.alignment: Qt.AlignVCenter
                    color: Theme.cardBorder
                }
                Item {
                    id: figures
                    objectName: "cardFigures"
                    visible: root.detailsShown > 0
                    opacity: root.detailsShown
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: grid.implicitHeight
                    Layout.alignment: Qt.AlignVCenter
                    clip: true
                    StatGrid {
                        id: grid
                        width: parent.width
                        columns: root.figuresColumns
                        stats: root.figureStats
                    }
                }
                Item {
                    visible: !figures.visible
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
