import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrix.UI

// The Overview page: the title row with the machine's summary, one tile per metric page (cards or a list,
// as the settings choose), and the apps using the most. A click on a tile opens its top-apps panel; a click
// on another tile moves it; a click on empty page area closes it.
Item {
    id: root

    property Monitor monitor: null
    property var router: null
    // The window's page; writing another page's raw value opens that page.
    property string selection: "overview"
    property alias overview: pageModel

    readonly property bool peekOpen: pageModel.peek !== ""

    OverviewModel {
        id: pageModel
        monitor: root.monitor
    }

    // Leaving the page (another page, the window closed) drops the panel without animation.
    Component.onDestruction: pageModel.closePeek()

    function open(section) {
        root.selection = section;
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Item {
            width: scroll.availableWidth
            implicitHeight: column.implicitHeight + 36

            // Clicks that no tile, row or button takes close the panel.
            MouseArea {
                objectName: "background"
                anchors.fill: parent
                onClicked: pageModel.closePeek()
            }

            ColumnLayout {
                id: column
                x: 18
                y: 18
                width: parent.width - 36
                spacing: 14

                RowLayout {
                    objectName: "titleRow"
                    Layout.fillWidth: true
                    spacing: 10
                    opacity: root.peekOpen ? 0.55 : 1
                    Behavior on opacity {
                        NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
                    }
                    PlainText {
                        id: heading
                        text: "Overview"
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                    }
                    PlainText {
                        Layout.alignment: Qt.AlignBaseline
                        Layout.fillWidth: true
                        text: pageModel.summary
                        font.pixelSize: 12
                        color: Theme.secondary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Row {
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 7
                            height: 7
                            radius: 3.5
                            color: Theme.good
                        }
                        PlainText {
                            text: "Live"
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: Theme.secondary
                        }
                    }
                }

                Item {
                    visible: !pageModel.hasSnapshot
                    Layout.fillWidth: true
                    Layout.preferredHeight: 300
                    PlainText {
                        anchors.centerIn: parent
                        text: "Reading your computer…"
                        color: Theme.secondary
                    }
                }

                GridLayout {
                    id: grid
                    objectName: "cards"
                    visible: pageModel.hasSnapshot && pageModel.layout !== "list"
                    Layout.fillWidth: true
                    columns: 3
                    columnSpacing: 12
                    rowSpacing: 12
                    z: 1

                    Repeater {
                        model: grid.visible ? pageModel.cards : []
                        OverviewCard {
                            required property string modelData
                            objectName: "card-" + modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 10
                            Layout.minimumWidth: 10
                            Layout.fillHeight: true // a row's cards share its height
                            section: modelData
                            snapshot: root.monitor ? root.monitor.snapshot : null
                            overview: pageModel
                            details: pageModel.cardDetails
                            peeking: pageModel.peek === modelData
                            z: peeking ? 1 : 0
                            opacity: root.peekOpen && !peeking ? 0.55 : 1
                            Behavior on opacity {
                                NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
                            }
                            onPeekRequested: pageModel.togglePeek(modelData)
                            onOpenRequested: root.open(modelData)
                        }
                    }
                }

                OverviewList {
                    objectName: "list"
                    visible: pageModel.hasSnapshot && pageModel.layout === "list"
                    Layout.fillWidth: true
                    z: 1
                    snapshot: root.monitor ? root.monitor.snapshot : null
                    overview: visible ? pageModel : null
                    peek: pageModel.peek
                    onPeekRequested: section => pageModel.togglePeek(section)
                    onOpenRequested: section => root.open(section)
                }

                AppTable {
                    id: table
                    objectName: "table"
                    visible: pageModel.hasSnapshot
                    Layout.fillWidth: true
                    title: "Using the most"
                    columnSet: "overview"
                    snapshot: root.monitor ? root.monitor.snapshot : null
                    limit: 6
                    showsAppCount: false
                    expandable: true
                    showsProcessCount: false
                    onQuit: app => pageModel.quit(app.id)
                    opacity: root.peekOpen ? 0.55 : 1
                    Behavior on opacity {
                        NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
                    }
                }
            }
        }
    }
}
