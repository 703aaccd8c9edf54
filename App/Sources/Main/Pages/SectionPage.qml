import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrix.UI

// The page of one metric section (cpu, memory, gpu, power, disk or network): the way back, the hero card
// with its graph, two detail cards, the apps using the resource and the diagnosis.
Item {
    id: root

    property var monitor
    property var router
    property string section: "cpu"
    // The main window's selected page; the way back writes "overview" here.
    property string selection: section

    signal backRequested()

    readonly property bool hasSnapshot: page.valid
    // The cards' descriptions, turned into script values once per change rather than at every use.
    readonly property var cards: page.cards
    // The height the whole page takes unscrolled.
    readonly property real contentHeight: column.implicitHeight
    readonly property color accent: sectionVocabulary.color.light !== undefined
                                    ? (Theme.dark ? sectionVocabulary.color.dark : sectionVocabulary.color.light)
                                    : Theme.primary

    function goBack() {
        root.selection = "overview"
        root.backRequested()
    }

    implicitWidth: 1000
    implicitHeight: 800

    SectionPageModel {
        id: page
        section: root.section
        monitor: root.monitor
    }
    SectionModel {
        id: sectionVocabulary
        section: root.section
        snapshot: root.monitor ? root.monitor.snapshot : null
    }
    MetricModel {
        id: metricVocabulary
        metric: root.section
        snapshot: root.monitor ? root.monitor.snapshot : null
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowSurface
    }

    Shortcut {
        sequence: "Escape"
        onActivated: root.goBack()
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            id: column
            x: 18
            width: scroller.availableWidth - 36
            spacing: 14

            Item { Layout.preferredHeight: 4 }

            // The way back and the live badge.
            SectionBackRow {
                Layout.fillWidth: true
                onBack: root.goBack()
            }

            // The hero card.
            Card {
                id: hero
                objectName: "card-" + root.section
                visible: root.hasSnapshot
                Layout.fillWidth: true
                implicitHeight: heroColumn.implicitHeight + 36

                ColumnLayout {
                    id: heroColumn
                    x: 18
                    y: 18
                    width: hero.width - 36
                    spacing: 16

                    SectionHeroHeader {
                        objectName: "heroHeader"
                        Layout.fillWidth: true
                        section: root.section
                        symbol: sectionVocabulary.symbol
                        title: sectionVocabulary.title
                        accent: root.accent
                        hasStatus: metricVocabulary.hasStatus
                        statusText: metricVocabulary.statusText
                        statusTone: metricVocabulary.statusTone || ""
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 20
                        Column {
                            Layout.preferredWidth: 230
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 2
                            PlainText {
                                visible: root.section === "network"
                                text: "Download"
                                font.pixelSize: Math.round(12.5)
                                color: Theme.secondary
                            }
                            BigNumber {
                                objectName: "heroNumber"
                                value: metricVocabulary.value
                                unit: metricVocabulary.unit
                                size: 44
                            }
                        }
                        Rectangle {
                            Layout.preferredWidth: 1
                            Layout.preferredHeight: 48
                            Layout.alignment: Qt.AlignVCenter
                            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.1)
                        }
                        StatRow {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            stats: metricVocabulary.stats
                        }
                    }

                    Loader {
                        Layout.fillWidth: true
                        Layout.preferredHeight: item ? item.implicitHeight : 0
                        sourceComponent: root.section !== "power" ? graphVisual
                                         : page.hasBattery ? batteryVisual : powerGraph
                    }
                }
            }

            // The two detail cards, as tall as the taller one.
            RowLayout {
                id: detailRow
                visible: root.hasSnapshot && root.cards.length > 0
                Layout.fillWidth: true
                spacing: 14

                Repeater {
                    model: root.cards.length
                    SpecCard {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        // Both share the row from the start, so wrapped texts measure at their real width.
                        Layout.preferredWidth: (column.width - 14) / 2
                        spec: root.cards[index]
                        model: page
                        accent: root.accent
                    }
                }
            }

            // The apps using this resource.
            AppTable {
                id: apps
                objectName: "appTable"
                visible: root.hasSnapshot
                Layout.fillWidth: true
                title: page.appsTitle
                columnSet: page.columnSet
                snapshot: root.monitor ? root.monitor.snapshot : null
                limit: 12
                showsAppCount: page.showsAppCount
                expandable: true
                showsProcessCount: true
                onQuit: app => page.quit(app.id)
            }

            // The diagnosis, always last.
            InsightLine {
                visible: root.hasSnapshot
                Layout.fillWidth: true
                headline: page.headline
                detail: page.detail
                color: root.accent
            }

            Item { Layout.preferredHeight: 4 }
        }
    }

    Component {
        id: graphVisual
        ScaledGraph {
            implicitHeight: 170
            scale: page.scale
            Sparkline {
                anchors.fill: parent
                points: page.series
                color: root.accent
            }
            Sparkline {
                anchors.fill: parent
                visible: root.section === "network"
                points: page.upload
                color: Theme.dark ? "#F2A6CF" : "#D98BB5"
            }
        }
    }

    Component {
        id: powerGraph
        Item {
            readonly property bool empty: page.series.length === 0
            implicitHeight: empty ? noPower.implicitHeight : 170
            Sparkline {
                anchors.fill: parent
                visible: !parent.empty
                points: page.series
                color: root.accent
            }
            // No battery and no power reading: a line in place of a graph that would stay empty.
            PlainText {
                id: noPower
                objectName: "noPowerLine"
                width: parent.width
                visible: parent.empty
                text: "This computer reports no battery and no power draw."
                font.pixelSize: Math.round(12.5)
                color: Theme.secondary
                wrapMode: Text.WordWrap
            }
        }
    }

    Component {
        id: batteryVisual
        Item {
            implicitHeight: 44 + 8 + statusLine.implicitHeight
            Item {
                width: parent.width
                height: 44
                BatteryBar {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    battery: BatteryBarFigures.battery(root.monitor && root.monitor.snapshot.valid
                                                       ? root.monitor.snapshot : null)
                }
            }
            PlainText {
                id: statusLine
                y: 52
                text: page.batteryStatus
                font.pixelSize: Math.round(12.5)
                color: Theme.secondary
            }
        }
    }
}
