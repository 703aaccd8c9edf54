import QtQuick
import Tavrix.UI

// The sound row of the Overview's list: open button (chip, title, figure), mute button and slider.
Item {
    id: root

    property CompactSoundModel sound

    readonly property color soundColor: Theme.colors["section.sound"]

    signal open()

    implicitHeight: 38

    Row {
        x: 10
        width: parent.width - 20
        height: parent.height
        spacing: 8

        Item {
            id: openArea
            objectName: "soundOpen"
            width: 18 + 8 + 70 + 8 + 84
            height: parent.height
            Accessible.role: Accessible.Button
            Accessible.name: "Sound, open"
            Accessible.onPressAction: root.open()

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                IconChip {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "speaker.wave.2.fill"
                    color: root.soundColor
                    size: 18
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 70
                    text: "Sound"
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 84
                    spacing: 2
                    PlainText {
                        id: figure
                        objectName: "rowFigure"
                        text: root.sound.rowFigure
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                    PlainText {
                        anchors.baseline: figure.baseline
                        visible: !root.sound.muted
                        text: "%"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.secondary
                    }
                }
            }
            TapHandler {
                onTapped: root.open()
            }
        }
        DropdownMuteButton {
            objectName: "rowMute"
            anchors.verticalCenter: parent.verticalCenter
            muted: root.sound.muted
            tint: root.soundColor
            onClicked: root.sound.toggleMute()
        }
        DropdownVolumeSlider {
            id: slider
            objectName: "rowVolume"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - openArea.width - 16 - 2 * 8
            tint: root.soundColor
            enabled: root.sound.volumeEnabled
            value: root.sound.sliderValue
            onMoved: root.sound.setVolume(slider.value)
            onPressedChanged: if (!slider.pressed) root.sound.endDrag()
        }
    }
}
