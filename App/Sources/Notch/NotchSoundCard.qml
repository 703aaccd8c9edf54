import QtQuick
import Tavrix.UI

// The opened notch's sound card: the computer's output with its menu, the master volume with its mute
// speaker and percent, then every app that owns audio.
Rectangle {
    id: root

    property var monitor: null
    property var router: null

    readonly property color soundColor: "#F171F4"
    /// Without an answering sound server the card says so in place of every control.
    readonly property bool answering: sound.serverNote === ""

    radius: 12
    color: NotchStyle.card

    CompactSoundModel {
        id: sound
        monitor: root.monitor
        router: root.router
    }

    Component.onCompleted: if (root.router && root.router.checkPermission) root.router.checkPermission()

    Column {
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 4

        Item {
            width: parent.width
            height: 20
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Sound"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: "white"
            }
            NotchOutputMenu {
                objectName: "notchOutput"
                visible: root.answering
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                maximumWidth: parent.width - 60
                color: NotchStyle.muted
                label: sound.outputLabel
                symbol: sound.outputSymbol
                help: "Where the computer's sound plays"
                outputs: sound.outputs.map(o => ({key: o.id, name: o.name, checked: o.current}))
                onChosen: key => sound.chooseOutput(key)
            }
        }

        Row {
            visible: root.answering
            width: parent.width
            height: 28
            spacing: 8
            Item {
                id: speaker
                objectName: "notchSpeaker"
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                signal clicked()
                onClicked: sound.toggleMute()
                Accessible.role: Accessible.Button
                Accessible.name: sound.muted ? "Unmute" : "Mute"
                Accessible.onPressAction: clicked()
                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: sound.muted ? "speaker.slash.fill" : "speaker.wave.1.fill"
                    size: 11
                    color: NotchStyle.muted
                }
                TapHandler { onTapped: speaker.clicked() }
            }
            NotchSlider {
                objectName: "notchVolume"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 18 - 34 - 16
                accessibleName: "Volume"
                color: root.soundColor
                value: sound.sliderValue
                onChange: value => sound.setVolume(value)
                onEnded: sound.endDrag()
                // A step changes the volume without holding the shown value the way a drag does.
                onStep: value => { if (root.monitor) root.monitor.setVolume(value); }
            }
            PlainText {
                objectName: "notchVolumeText"
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                horizontalAlignment: Text.AlignRight
                text: NotchSoundText.volumePercent(sound.volumeEnabled || sound.dragging, sound.sliderValue)
                font.pixelSize: 11
                color: NotchStyle.muted
            }
        }

        Flickable {
            width: parent.width
            height: 84
            contentHeight: list.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: list
                width: parent.width

                PlainText {
                    objectName: "notchServerNote"
                    visible: sound.serverNote !== ""
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: sound.serverNote
                    font.pixelSize: 11
                    color: NotchStyle.muted
                }

                PlainText {
                    visible: sound.apps.length === 0 && root.answering
                    height: 28
                    verticalAlignment: Text.AlignVCenter
                    text: "No app is using sound."
                    font.pixelSize: 11
                    color: NotchStyle.muted
                }

                // Rows follow their app: a new list from the router (each change of a volume makes one)
                // updates them in place, so a slider keeps its drag.
                NotchRows {
                    id: appRows
                    rows: sound.apps
                }
                Repeater {
                    model: root.answering ? appRows : null
                    NotchSoundRow {
                        required row
                        required property string key
                        width: list.width
                        accent: root.soundColor
                        onToggleMute: sound.toggleAppMute(key)
                        onChange: value => sound.setAppVolume(value, key)
                        onChooseOutput: uid => sound.chooseAppOutput(uid, key)
                    }
                }
            }
        }
    }
}
