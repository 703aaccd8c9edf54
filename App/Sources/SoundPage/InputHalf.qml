import QtQuick
import Tavrix.UI

// The input side of the Sound page's master card: the input device, its level and mute state, and who uses
// the microphone.
Column {
    id: root

    property var monitor
    readonly property var input: inputModel.state
    // The system's orange: someone is using the microphone.
    readonly property color inUse: Theme.dark ? "#FF9F0A" : "#FF9500"

    spacing: 10

    InputHalfModel {
        id: inputModel
        objectName: "inputModel"
        monitor: root.monitor
        active: root.visible
    }

    Row {
        width: parent.width
        spacing: 6
        PlainText {
            id: caption
            text: "Input"
            font.pixelSize: Math.round(12.5)
            color: Theme.secondary
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.input.users !== ""
            width: 6
            height: 6
            radius: 3
            color: root.inUse
        }
        PlainText {
            objectName: "inputUsers"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.input.users !== ""
            width: root.width - caption.width - 24
            text: root.input.users
            font.pixelSize: Math.round(11.5)
            color: root.inUse
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Item {
        width: parent.width
        height: Math.max(picker.implicitHeight, figure.implicitHeight)
        SoundPicker {
            id: picker
            objectName: "inputPicker"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(240, parent.width - figure.implicitWidth - 20)
            Accessible.name: "Input device"
            enabled: root.input.inputs.length > 0
            model: root.input.inputs
            chosenIndex: root.input.inputIndex
            onActivated: index => inputModel.chooseInput(index)
        }
        BigNumber {
            id: figure
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            value: root.input.figureValue
            unit: root.input.figureUnit
            size: 26
        }
    }

    Item {
        width: parent.width
        height: 28
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.input.showSentence
            text: root.input.sentence || ""
            font.pixelSize: Math.round(11.5)
            color: Theme.secondary
        }
        LevelControl {
            objectName: "inputLevel"
            width: parent.width
            visible: !root.input.showSentence
            value: root.input.hasLevel ? root.input.level : undefined
            muted: root.input.muted
            symbolOn: "mic"
            symbolOff: "mic.slash.fill"
            label: "Input level"
            canMute: root.input.canMute
            onSetValue: v => inputModel.setLevel(v)
            onSetMuted: m => inputModel.setMuted(m)
        }
    }
}
