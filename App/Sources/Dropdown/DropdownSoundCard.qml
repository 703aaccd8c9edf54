import QtQuick
import Tavrix.UI

// The Overview's sound card: the computer's output volume with mute, slider and output picker; without an
// answering sound server, only what it says about that.
DropdownCardShell {
    id: root

    property CompactSoundModel sound

    readonly property color soundColor: Theme.colors["section.sound"]

    Item {
        width: parent.width
        height: 18
        Rectangle {
            id: chip
            width: 18
            height: 18
            radius: 5
            color: root.soundColor
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "speaker.wave.2.fill"
                size: 11
                color: "white"
            }
        }
        PlainText {
            anchors.left: chip.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: "Sound"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        DropdownOutputMenu {
            objectName: "cardOutput"
            visible: root.sound.serverNote === ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            maximumWidth: 96
            label: root.sound.hasSound ? root.sound.outputName : "Output"
            symbol: ""
            help: "Choose where sound plays"
            outputs: root.sound.outputs.map(o => ({key: o.id, name: o.name, checked: o.current}))
            onChosen: key => root.sound.chooseOutput(key)
        }
    }
    PlainText {
        objectName: "cardServerNote"
        visible: root.sound.serverNote !== ""
        width: parent.width
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        elide: Text.ElideRight
        text: root.sound.serverNote
        font.pixelSize: 10
        color: Theme.secondary
    }
    Row {
        visible: root.sound.serverNote === ""
        spacing: 2
        PlainText {
            id: figure
            objectName: "cardFigure"
            text: root.sound.cardFigure
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        PlainText {
            anchors.baseline: figure.baseline
            visible: !root.sound.muted
            text: "%"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.secondary
        }
    }
    Row {
        visible: root.sound.serverNote === ""
        width: parent.width
        height: 20
        spacing: 6
        DropdownMuteButton {
            objectName: "cardMute"
            anchors.verticalCenter: parent.verticalCenter
            muted: root.sound.muted
            tint: root.soundColor
            help: root.sound.muted ? "Unmute" : "Mute"
            onClicked: root.sound.toggleMute()
        }
        DropdownVolumeSlider {
            id: slider
            objectName: "cardVolume"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 20 - 6
            tint: root.soundColor
            enabled: root.sound.volumeEnabled
            value: root.sound.sliderValue
            onMoved: root.sound.setVolume(slider.value)
            onPressedChanged: if (!slider.pressed) root.sound.endDrag()
        }
    }
}
