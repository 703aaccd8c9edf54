import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// The main window's Insights page: the history report over 7 or 30 days.
Item {
    id: root

    property var monitor
    property var router
    property string selection: "insights"
    signal navigate(string section)

    readonly property color cpuColor: Theme.colors["metric.cpu"]

    implicitWidth: 940
    implicitHeight: column.implicitHeight + 36

    InsightsPageModel {
        id: insights
        objectName: "insightsModel"
        monitor: root.monitor
        active: root.visible
        onNavigate: section => {
            root.selection = section;
            root.navigate(section);
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowSurface
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 36
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        Column {
            id: column
            x: 18
            y: 18
            width: flick.width - 36
            spacing: 14

            // Title row
            Item {
                width: parent.width
                height: period.implicitHeight
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    PlainText {
                        id: title
                        text: "Insights"
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                    }
                    PlainText {
                        anchors.baseline: title.baseline
                        text: "From data kept only on this computer"
                        font.pixelSize: 12
                        color: Theme.secondary
                    }
                }
                GlassSegmented {
                    id: period
                    objectName: "periodSwitch"
                    anchors.right: parent.right
                    options: [{value: 7, title: "Last 7 days"}, {value: 30, title: "Last 30 days"}]
                    selection: insights.days
                    tint: root.cpuColor
                    onSelectionChanged: if (selection !== insights.days) insights.days = selection
                }
            }

            Item {
                width: parent.width
                height: 300
                visible: !insights.hasReport
                PlainText {
                    anchors.centerIn: parent
                    text: "Reading your history…"
                    color: Theme.secondary
                }
            }

            // Warming up, or history is off
            Card {
                objectName: "insightsNotice"
                width: parent.width
                visible: insights.noticeShown
                implicitHeight: warm.implicitHeight + 32
                Row {
                    id: warm
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 32
                    spacing: 14
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        radius: 20
                        color: Qt.rgba(root.cpuColor.r, root.cpuColor.g, root.cpuColor.b, 0.12)
                        SymbolIcon {
                            anchors.centerIn: parent
                            symbol: "sparkles"
                            size: 16
                            color: root.cpuColor
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 40 - 120 - 28
                        spacing: 3
                        PlainText {
                            objectName: "noticeTitle"
                            text: insights.noticeTitle
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        PlainText {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            objectName: "noticeText"
                            text: insights.noticeText
                            font.pixelSize: Math.round(12.5)
                            color: Theme.secondary
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: insights.warmingUpDay > 0
                        spacing: 4
                        Rectangle {
                            width: 120
                            height: 4
                            radius: 2
                            color: Theme.quaternary
                            Rectangle {
                                width: parent.width * insights.warmingUpDay / 7
                                height: parent.height
                                radius: 2
                                color: root.cpuColor
                            }
                        }
                        PlainText {
                            objectName: "warmingUpDay"
                            anchors.right: parent.right
                            text: insights.warmingUpText
                            font.pixelSize: 11
                            color: Theme.secondary
                        }
                    }
                }
            }

            // Summary
            Row {
                id: summary
                width: parent.width
                visible: insights.hasReport
                spacing: 12
                Repeater {
                    model: insights.summary
                    SummaryCard {
                        width: (summary.width - 36) / 4
                        title: modelData.title
                        symbol: modelData.symbol
                        tint: Theme.colors["metric." + modelData.metric]
                        value: modelData.value
                        unit: modelData.unit
                        bars: modelData.bars
                    }
                }
            }

            // What stood out
            FindingsCard {
                id: findingsCard
                width: (insights.findings.length > 0) ? parent.width
                                                       : Math.min(parent.width, findingsCard.contentWidth)
                visible: insights.hasReport
                findings: insights.findings
                tint: root.cpuColor
                onOpen: section => insights.open(section)
            }

            // Heaviest apps and the rhythm
            Row {
                width: parent.width
                visible: insights.hasReport
                spacing: 12

                HeaviestAppsCard {
                    width: parent.width - 320 - 12
                    apps: insights.apps
                }

                RhythmCard {
                    width: 320
                    rhythm: insights.rhythm
                    barColor: root.cpuColor
                }
            }

            // Footer
            Item {
                width: parent.width
                visible: insights.hasReport
                height: footerRow.implicitHeight
                Row {
                    id: footerRow
                    x: 4
                    width: parent.width - 8
                    spacing: 10
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "lock.fill"
                        size: 12
                        color: Theme.secondary
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 12 - deleteButton.width - 20
                        text: insights.footer
                        font.pixelSize: 12
                        color: Theme.secondary
                        elide: Text.ElideRight
                    }
                    LinkButton {
                        id: deleteButton
                        objectName: "deleteHistoryButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Delete history…"
                        size: 12
                        color: root.cpuColor
                        onClicked: confirm.open()
                    }
                }
            }
        }
    }

    Popup {
        id: confirm
        objectName: "deleteConfirmation"
        anchors.centerIn: parent
        modal: true
        padding: 20
        width: 340
        background: Card {}
        contentItem: Column {
            spacing: 12
            PlainText {
                width: parent.width
                text: "Delete all history?"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            PlainText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Insights start again from today. Live monitoring is not affected."
                font.pixelSize: Math.round(12.5)
                color: Theme.secondary
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                PillButton {
                    text: "Cancel"
                    onClicked: confirm.close()
                }
                PillButton {
                    objectName: "confirmDeleteButton"
                    text: "Delete History"
                    prominent: true
                    tint: Theme.danger
                    onClicked: {
                        confirm.close();
                        insights.deleteHistory();
                    }
                }
            }
        }
    }
}
