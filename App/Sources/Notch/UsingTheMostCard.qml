import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// "Using the most": as many of the heaviest apps as fit, each with its CPU and memory meters; hovering a
// row that may be quit offers the quit control, which asks inside the row first.
Rectangle {
    id: root

    property var monitor: null
    property var actions: null
    property string confirming: ""
    property string hovered: ""
    /// Whether the card is in view; one out of view keeps its rows.
    property bool live: true

    readonly property var spring: Theme.reduceMotion ? ({ duration: 0, curve: [] }) : NotchStyle.spring

    radius: 12
    color: NotchStyle.card

    // A small meter drawn for the dark notch: its label, a bar that takes the width the meter leaves, and the
    // value in a column of at least 46 points.
    component Meter: RowLayout {
        id: meter
        property string label
        property string text
        property real fraction: 0
        property color color: "white"
        spacing: 4
        PlainText { text: meter.label; font.pixelSize: 10; font.weight: Font.DemiBold; color: meter.color }
        Rectangle {
            id: bar
            objectName: "meterBar"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            implicitHeight: 3
            radius: 1.5
            color: Qt.rgba(1, 1, 1, 0.1)
            Rectangle {
                objectName: "meterFill"
                height: 3
                radius: 1.5
                color: meter.color
                width: Layouts.meterFill(bar.width, meter.fraction)
            }
        }
        PlainText {
            Layout.minimumWidth: 46
            text: meter.text
            font.pixelSize: 11
            color: "white"
        }
    }

    NotchPageModel {
        id: page
        monitor: root.monitor
        listHeight: list.height
        active: root.live
    }

    PlainText {
        id: title
        x: 12
        y: 12
        height: 16
        verticalAlignment: Text.AlignVCenter
        text: "Using the most"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: "white"
    }

    ListView {
        id: list
        objectName: "usingTheMostList"
        x: 12
        y: title.y + title.height + 4
        width: parent.width - 24
        height: parent.height - y - 12
        interactive: false
        model: page.usingTheMost
        // No current row: the list's highlight would follow it, and glide (drawing frames of nothing) each time
        // the rows reorder.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        RowMotions { id: motions; list: list; duration: root.spring.duration }
        add: motions.add
        remove: motions.remove
        displaced: motions.displaced
        move: motions.move
        moveDisplaced: motions.moveDisplaced

        delegate: Item {
            id: element
            required property var row
            required property string key
            objectName: "usingTheMost:" + key
            width: list.width
            height: page.rowHeight

            readonly property bool isHovered: root.hovered === key
            readonly property bool quittable: isHovered && row.canQuit === true
            // Entering and leaving ease out over 0.15 s: the highlight, the quit control and the meters' room.
            readonly property int hoverDuration: Theme.reduceMotion ? 0 : 150
            /// Room kept at the meters' end for the quit control.
            property real trailing: quittable ? 28 : 0
            Behavior on trailing { NumberAnimation { duration: element.hoverDuration; easing.type: Easing.OutQuad } }

            Rectangle {
                objectName: "usingTheMostHighlight"
                x: -6
                width: parent.width + 12
                height: parent.height
                radius: 8
                color: Qt.rgba(1, 1, 1, element.isHovered ? 0.06 : 0)
                Behavior on color { ColorAnimation { duration: element.hoverDuration; easing.type: Easing.OutQuad } }
            }
            HoverHandler {
                onHoveredChanged: {
                    if (hovered) root.hovered = element.key;
                    else if (root.hovered === element.key) root.hovered = "";
                }
            }

            Row {
                visible: root.confirming !== element.key
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 10
                AppIconView { anchors.verticalCenter: parent.verticalCenter; app: element.row.app; size: 22; tileColor: NotchStyle.tile; symbolColor: NotchStyle.tileSymbol }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 32
                    spacing: 2
                    PlainText {
                        width: parent.width
                        text: element.row.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: "white"
                    }
                    Row {
                        id: meters
                        objectName: "usingTheMostMeters"
                        width: parent.width - element.trailing
                        spacing: 14
                        readonly property real meterWidth: Math.max(0, (width - spacing) / 2)
                        Meter {
                            width: meters.meterWidth
                            label: "CPU"
                            text: element.row.cpuText
                            fraction: element.row.cpu
                            color: "#5FB0F2"
                            HoverHandler { id: cpuHover }
                            NotchTip { shown: cpuHover.hovered; text: element.row.cpuHelp }
                        }
                        Meter {
                            width: meters.meterWidth
                            label: "MEM"
                            text: element.row.memoryText
                            fraction: element.row.memory
                            color: "#FF9F45"
                            HoverHandler { id: memoryHover }
                            NotchTip { shown: memoryHover.hovered; text: element.row.memoryHelp }
                        }
                    }
                }
            }
            QuitX {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: opacity > 0 && root.confirming !== element.key
                opacity: element.quittable ? 1 : 0
                enabled: element.quittable
                name: element.row.name
                onClicked: root.confirming = element.key
                Behavior on opacity { NumberAnimation { duration: element.hoverDuration; easing.type: Easing.OutQuad } }
            }
            // Made only for the row that asks.
            Loader {
                active: root.confirming === element.key
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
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
