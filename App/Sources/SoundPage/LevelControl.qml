import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// A mute button and a level slider. Holds no state: shows `value` and `muted`, hands every change to its owner.
Item {
    id: root

    property var value: undefined      // a number in 0…1, or undefined when the level can't be read
    property bool muted: false
    property string symbolOn
    property string symbolOff
    property string label
    property bool canMute: true
    signal setValue(real value)
    signal setMuted(bool muted)

    readonly property bool hasValue: value !== undefined && value !== null

    implicitWidth: 200
    implicitHeight: 28

    T.AbstractButton {
        id: mute
        objectName: "muteButton"
        width: 28
        height: 28
        anchors.verticalCenter: parent.verticalCenter
        enabled: root.canMute
        Accessible.name: root.muted ? "Unmute" : "Mute"
        onClicked: root.setMuted(!root.muted)
        contentItem: SymbolIcon {
            symbol: root.muted ? root.symbolOff : root.symbolOn
            size: 14
            color: Theme.secondary
            opacity: mute.enabled ? (mute.down ? 0.6 : 1) : 0.4
        }
    }

    SoundSlider {
        id: slider
        objectName: "levelSlider"
        x: 38
        width: root.width - 38
        anchors.verticalCenter: parent.verticalCenter
        enabled: root.hasValue
        value: root.hasValue ? root.value : 0
        Accessible.name: root.label
        onMoved: root.setValue(value)
    }
}
