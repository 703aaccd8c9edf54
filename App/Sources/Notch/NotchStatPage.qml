import QtQuick
import Tavrix.UI

// One figure's page: the title and value with "‹ Home", the figure's graph of the last minute under its
// scale, and the apps that use the most of it, each with its share and a quit control that asks first.
Item {
    id: root

    property string stat: "cpu"
    property var monitor: null
    property var actions: null
    property string confirming: ""
    signal back()

    readonly property var spring: Theme.reduceMotion ? ({ duration: 0, curve: [] }) : NotchStyle.spring

    onStatChanged: confirming = ""
    onVisibleChanged: if (!visible) confirming = ""

    NotchPageModel { id: page; stat: root.stat; monitor: root.monitor; active: root.visible }

    Column {
        width: parent.width
        spacing: 10
        visible: page.hasSnapshot

        Item {
            width: parent.width
            height: header.implicitHeight
            Column {
                id: header
                PlainText {
                    height: 14
                    verticalAlignment: Text.AlignVCenter
                    text: page.title
                    font.pixelSize: 11
                    color: NotchStyle.muted
                }
                Row {
                    spacing: 2
                    PlainText {
                        id: big
                        objectName: "statValue"
                        text: page.value
                        font.pixelSize: 22
                        font.bold: true
                        color: "white"
                    }
                    PlainText { anchors.baseline: big.baseline; text: page.unit; font.pixelSize: 11; color: NotchStyle.muted }
                }
            }
            Rectangle {
                id: backRow
                objectName: "statBack"
                anchors.right: parent.right
                width: backText.implicitWidth + 20
                height: 22
                radius: 11
                color: Qt.rgba(1, 1, 1, backArea.containsMouse ? 0.16 : 0.1)
                border.width: 0.5
                border.color: Qt.rgba(1, 1, 1, 0.15)
                signal clicked()
                onClicked: root.back()
                Accessible.role: Accessible.Button
                Accessible.name: "Home"
                Accessible.onPressAction: clicked()
                PlainText {
                    id: backText
                    anchors.centerIn: parent
                    text: "‹ Home"
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: "white"
                }
                MouseArea { id: backArea; anchors.fill: parent; hoverEnabled: true; onClicked: backRow.clicked() }
                Shortcut {
                    sequences: [StandardKey.Cancel]
                    enabled: root.visible && root.confirming === ""
                    onActivated: backRow.clicked()
                }
            }
        }

        // The graph under its scale text, over three faint dashed guide lines.
        Item {
            objectName: "statGraphArea"
            width: parent.width
            height: 64
            PlainText {
                id: scale
                objectName: "statScale"
                anchors.right: parent.right
                text: page.maxLabel
                font.pixelSize: Math.round(10.5)
                color: Qt.rgba(1, 1, 1, 0.25)
            }
            Item {
                id: graphArea
                anchors.fill: parent
                anchors.topMargin: scale.height + 4
                GraphGrid {
                    objectName: "statGuides"
                    anchors.fill: parent
                    color: Qt.rgba(1, 1, 1, 0.14)
                }
                SparklineLayers {
                    objectName: "statGraph"
                    anchors.fill: parent
                    window: 60
                    fillOpacity: 0.26
                    points: page.series
                    color: page.color.dark
                    Accessible.ignored: true
                }
            }
        }

        ListView {
            id: list
            objectName: "statApps"
            width: parent.width
            height: Math.max(0, count * 32 - 4)
            spacing: 4
            interactive: false
            model: page.apps
            // No current row: the list's highlight would follow it, and glide (drawing frames of nothing) each time
            // the rows reorder.
            currentIndex: -1
            highlightFollowsCurrentItem: false
            RowMotions { id: motions; list: list; duration: root.spring.duration; enterFrom: list.height + 28 }
            add: motions.add
            remove: motions.remove
            displaced: motions.displaced
            move: motions.move
            moveDisplaced: motions.moveDisplaced

            delegate: Rectangle {
                id: element
                required property var row
                required property string key
                objectName: "statApp:" + key
                width: list.width
                height: 28
                radius: 8
                color: NotchStyle.card

                Row {
                    visible: root.confirming !== element.key
                    x: 10
                    width: parent.width - 20
                    height: parent.height
                    spacing: 8
                    AppIconView { anchors.verticalCenter: parent.verticalCenter; app: element.row.app; size: 18; tileColor: NotchStyle.tile; symbolColor: NotchStyle.tileSymbol }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 18 - 44 - 52 - 18 - 4 * 8
                        text: element.row.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: "white"
                    }
                    NotchBar {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 4
                        fraction: element.row.barShare
                        color: page.color.dark
                        HoverHandler { id: shareHover }
                        NotchTip { shown: shareHover.hovered; text: element.row.help }
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 52
                        text: element.row.value
                        font.pixelSize: 13
                        color: "white"
                    }
                    QuitX {
                        anchors.verticalCenter: parent.verticalCenter
                        name: element.row.name
                        opacity: element.row.canQuit ? 1 : 0
                        enabled: element.row.canQuit === true
                        onClicked: root.confirming = element.key
                    }
                }
                // Made only for the row that asks.
                Loader {
                    active: root.confirming === element.key
                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: NotchQuitConfirm {
                        name: element.row.name
                        onCancel: root.confirming = ""
                        onQuit: {
                            const key = element.key;
                            root.confirming = "";
                            if (root.actions) root.actions.quitApp(key);
                        }
                    }
                }
            }
        }
    }
}
