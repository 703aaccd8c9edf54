import QtQuick
import Tavrix.UI

// One of the apps using the most: icon, name with its flag, CPU and memory meters; Quit on hover.
Rectangle {
    id: root

    property var row: ({})
    property bool hovered: false

    signal entered()
    signal exited()
    signal quitRequested()

    implicitHeight: 40
    radius: 8
    color: hovered ? Theme.quaternary : "transparent"

    Row {
        x: 6
        width: parent.width - 12
        height: parent.height
        spacing: 10

        AppIconView {
            anchors.verticalCenter: parent.verticalCenter
            app: root.row.app
            size: 22
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32
            spacing: 2

            Row {
                id: nameLine
                width: parent.width
                spacing: 6
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, nameLine.width - (pill.visible ? pill.width + 6 : 0)
                                    - (quit.visible ? quit.width + 6 : 0))
                    text: root.row.name || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                FlagPill {
                    id: pill
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !!root.row.flag
                    text: root.row.flag || ""
                }
            }
            Row {
                spacing: 14
                UsageMeter {
                    key: root.row.id || ""
                    label: "CPU"
                    text: root.row.cpuText || ""
                    fraction: root.row.cpu || 0
                    color: Theme.colors["metric.cpu"]
                    bar: 30
                    HoverHandler { id: cpuHover }
                    DropdownTip { shown: cpuHover.hovered; text: root.row.cpuTip || "" }
                }
                UsageMeter {
                    key: root.row.id || ""
                    label: "MEM"
                    text: root.row.memoryText || ""
                    fraction: root.row.memory || 0
                    color: Theme.colors["metric.memory"]
                    bar: 30
                    HoverHandler { id: memoryHover }
                    DropdownTip { shown: memoryHover.hovered; text: root.row.memoryTip || "" }
                }
            }
        }
    }

    HoverHandler {
        onHoveredChanged: hovered ? root.entered() : root.exited()
    }

    PillButton {
        id: quit
        objectName: "quit:" + (root.row.id || "")
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: "Quit"
        readonly property bool shown: root.hovered && !!root.row.offersQuit
        enabled: shown
        visible: opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: Theme.curves.micro.duration }
        }
        onClicked: root.quitRequested()
    }
}
