import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// One app of the Sound page: icon and name, status, its own mute and volume, level and output device.
// The row's values come from the page model's rows; its changes go back through `page`.
Item {
    id: root

    required property string appId
    required property string name
    required property string bundlePath
    required property string status
    required property bool playing
    required property string help
    required property bool muted
    required property bool silent
    required property real slider
    required property string level
    required property int outputIndex
    required property bool rowEnabled
    property var page
    property var outputs: []

    readonly property color soundColor: Theme.colors["section.sound"]

    implicitHeight: 46
    enabled: rowEnabled

    Row {
        x: 16
        width: root.width - 32
        height: parent.height
        spacing: 14

        Row {
            width: 220
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            AppIconView {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.bundlePath !== ""
                app: ({bundlePath: root.bundlePath})
                size: 24
            }
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.bundlePath === ""
                symbol: "terminal"
                width: 24
                height: 24
                size: 16
                color: Theme.secondary
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: 220 - 34
                text: root.name
                font.pixelSize: 13
                font.weight: Font.Medium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        PlainText {
            width: 90
            anchors.verticalCenter: parent.verticalCenter
            text: root.status
            font.pixelSize: Math.round(12.5)
            color: root.playing ? root.soundColor : Theme.secondary
            ToolTip.text: root.help
            ToolTip.visible: root.help !== "" && statusHover.hovered
            HoverHandler {
                id: statusHover
            }
        }

        Row {
            id: volumeCell
            width: parent.width - 220 - 90 - 64 - 200 - 4 * 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            AppMuteButton {
                objectName: "appMuteButton"
                anchors.verticalCenter: parent.verticalCenter
                name: root.name
                muted: root.muted
                silent: root.silent
                size: 12
                onToggle: root.page.setAppMuted(root.appId, !root.muted)
            }
            SoundSlider {
                objectName: "appSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: volumeCell.width - 30
                value: root.slider
                Accessible.name: root.name + " volume"
                onMoved: root.page.setAppVolume(root.appId, value)
            }
        }

        PlainText {
            width: 64
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: root.level
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }

        SoundPicker {
            objectName: "appOutputPicker"
            width: 200
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: root.name + " output"
            model: root.outputs
            dividerAfter: 0 // "Default output", then the devices
            chosenIndex: root.outputIndex
            onActivated: index => root.page.setAppOutput(root.appId, index)
        }
    }
}
