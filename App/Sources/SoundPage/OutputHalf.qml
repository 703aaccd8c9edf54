import QtQuick
import Tavrix.UI

// The output side of the Sound page's master card: the output device picker, the volume figure, and the
// volume slider with its mute button.
Column {
    id: output

    /// The page's sound state (outputs, the chosen one, volume and mute).
    property var sound: ({})
    /// The page's model, which carries out the choices made here.
    required property SoundPageModel page

    spacing: 10
    PlainText {
        text: "Output"
        font.pixelSize: Math.round(12.5)
        color: Theme.secondary
    }
    Item {
        width: parent.width
        height: Math.max(outputPicker.implicitHeight, volumeFigure.implicitHeight)
        SoundPicker {
            id: outputPicker
            objectName: "outputPicker"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(240, parent.width - volumeFigure.implicitWidth - 20)
            Accessible.name: output.sound.outputAccessible || ""
            model: output.sound.outputs || []
            chosenIndex: output.sound.outputIndex !== undefined ? output.sound.outputIndex : -1
            onActivated: index => output.page.chooseOutput(index)
        }
        BigNumber {
            id: volumeFigure
            objectName: "volumeFigure"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            value: output.sound.figureValue || ""
            unit: output.sound.figureUnit || ""
            size: 26
        }
    }
    LevelControl {
        objectName: "outputLevel"
        width: parent.width
        value: output.sound.volumeKnown ? output.sound.volume : undefined
        muted: !!output.sound.muted
        symbolOn: "speaker.wave.2"
        symbolOff: "speaker.slash.fill"
        label: "Volume"
        canMute: true
        onSetValue: v => output.page.setVolume(v)
        onSetMuted: m => output.page.setMuted(m)
    }
}
