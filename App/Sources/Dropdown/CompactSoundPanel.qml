import QtQuick
import Tavrix.UI

// The compact sound panel: the computer's output with its picker, the master volume with mute and figure,
// then one row per app that owns audio (its mute button, volume and output). Without an answering sound
// server it says so in place of every control.
Rectangle {
    id: root

    property CompactSoundModel sound
    property bool showsTitle: true

    readonly property bool answering: root.sound.serverNote === ""

    readonly property color accent: Theme.colors["section.sound"]

    implicitWidth: 340
    implicitHeight: items.implicitHeight + 24
    radius: 12
    color: Theme.cardSurface

    Column {
        id: items
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10

        Column {
            width: parent.width
            spacing: 8

            Item {
                width: parent.width
                height: 20
                Row {
                    visible: root.showsTitle
                    spacing: 7
                    IconChip {
                        symbol: "speaker.wave.2.fill"
                        color: root.accent
                        size: 20
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Sound"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
                DropdownOutputMenu {
                    objectName: "masterOutput"
                    visible: root.answering
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    maximumWidth: 200
                    label: root.sound.outputLabel
                    symbol: root.sound.outputSymbol
                    help: "Where the computer's sound plays"
                    outputs: root.sound.outputs.map(o => ({key: o.id, name: o.name, checked: o.current}))
                    onChosen: key => root.sound.chooseOutput(key)
                }
            }
            Row {
                visible: root.answering
                width: parent.width
                spacing: 8
                DropdownMuteButton {
                    objectName: "masterMute"
                    anchors.verticalCenter: parent.verticalCenter
                    muted: root.sound.muted
                    tint: Theme.secondary
                    soundSymbol: "speaker.wave.2.fill"
                    onClicked: root.sound.toggleMute()
                }
                DropdownVolumeSlider {
                    objectName: "masterVolume"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 16 - 40 - 2 * 8
                    tint: root.accent
                    enabled: root.sound.volumeEnabled
                    value: root.sound.sliderValue
                    onMoved: root.sound.setVolume(value)
                    onPressedChanged: if (!pressed) root.sound.endDrag()
                }
                PlainText {
                    objectName: "masterFigure"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    horizontalAlignment: Text.AlignRight
                    text: root.sound.figure
                    font.pixelSize: 12
                    color: Theme.secondary
                }
            }
        }

        PlainText {
            visible: root.answering
            text: "APPS"
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
            color: Theme.secondary
        }

        PlainText {
            objectName: "serverNote"
            visible: root.sound.serverNote !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: root.sound.serverNote
            font.pixelSize: 12
            color: Theme.secondary
        }

        PlainText {
            visible: root.sound.apps.length === 0 && root.answering
            text: "No app is using sound right now."
            font.pixelSize: 12
            color: Theme.secondary
        }

        Column {
            visible: root.sound.apps.length > 0 && root.answering
            width: parent.width
            spacing: 8

            Repeater {
                model: root.sound.appRows
                Row {
                    id: appRow
                    required property var entry
                    objectName: "soundApp:" + entry.id
                    width: parent.width
                    height: 24
                    spacing: 8

                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        opacity: appRow.entry.muted ? 0.35 : 1
                        AppIconView {
                            anchors.fill: parent
                            visible: appRow.entry.app.bundlePath !== ""
                            app: appRow.entry.app
                            size: 20
                        }
                        SymbolIcon {
                            anchors.centerIn: parent
                            visible: appRow.entry.app.bundlePath === ""
                            symbol: "app"
                            size: 16
                            color: Theme.secondary
                        }
                    }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 104
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: appRow.entry.playing
                            width: 6
                            height: 6
                            radius: 3
                            color: root.accent
                            Accessible.name: "Playing"
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 104 - (appRow.entry.playing ? 11 : 0)
                            text: appRow.entry.name
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                        }
                    }
                    AppMuteButton {
                        anchors.verticalCenter: parent.verticalCenter
                        name: appRow.entry.name
                        muted: appRow.entry.muted
                        silent: appRow.entry.silent
                        size: 11
                        enabled: appRow.entry.controllable
                        onToggle: root.sound.toggleAppMute(appRow.entry.id)
                    }
                    DropdownVolumeSlider {
                        id: appSlider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 20 - 104 - 21 - 34 - 4 * 8
                        tint: appRow.entry.muted ? Theme.tertiary : root.accent
                        enabled: appRow.entry.controllable
                        value: appRow.entry.sliderValue
                        Accessible.name: appRow.entry.name + " volume"
                        onMoved: root.sound.setAppVolume(appSlider.value, appRow.entry.id)
                    }
                    DropdownOutputMenu {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 34
                        maximumWidth: 34
                        showsLabel: false
                        enabled: appRow.entry.controllable
                        symbol: appRow.entry.pickerSymbol
                        color: appRow.entry.followsDefault ? Theme.secondary : Theme.primary
                        help: appRow.entry.pickerHelp
                        Accessible.name: appRow.entry.pickerName
                        leading: ({key: "", name: "Same as the computer", checked: appRow.entry.followsDefault})
                        outputs: appRow.entry.outputs.map(o => ({key: o.uid, name: o.name, checked: o.chosen}))
                        onChosen: key => root.sound.chooseAppOutput(key, appRow.entry.id)
                    }
                }
            }
        }
    }
}
