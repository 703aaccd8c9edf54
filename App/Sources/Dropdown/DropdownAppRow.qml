import QtQuick
import Tavrix.UI

// One of the apps using the most: icon, name with its flag, CPU and memory meters; Quit on hover.
Rectangle {
    id: root

    property string key
    property string name
    property string flag
    property var app
    property real cpu: 0
    property real memory: 0
    property string cpuText
    property string cpuTip
    property string memoryText
    property string memoryTip
    property bool offersQuit: false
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
            app: root.app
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
                    text: root.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                FlagPill {
                    id: pill
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.flag !== ""
                    text: root.flag
                }
            }
            Row {
                spacing: 14
                UsageMeter {
                    key: root.key
                    label: "CPU"
                    text: root.cpuText
                    fraction: root.cpu
                    color: Theme.colors["metric.cpu"]
                    bar: 30
                    HoverHandler { id: cpuHover }
                    DropdownTip { shown: cpuHover.hovered; text: root.cpuTip }
                }
                UsageMeter {
                    key: root.key
                    label: "MEM"
                    text: root.memoryText
                    fraction: root.memory
                    color: Theme.colors["metric.memory"]
                    bar: 30
                    HoverHandler { id: memoryHover }
                    DropdownTip { shown: memoryHover.hovered; text: root.memoryTip }
                }
            }
        }
    }

    HoverHandler {
        onHoveredChanged: hovered ? root.entered() : root.exited()
    }

    PillButton {
        id: quit
        objectName: "quit:" + root.key
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: "Quit"
        readonly property bool shown: root.hovered && root.offersQuit
        enabled: shown
        visible: opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: Theme.curves.micro.duration }
        }
        onClicked: root.quitRequested()
    }
}
