import QtQuick
import Tavrix.UI

// One app of the notch's sound card: icon, name (with a dot while it plays), mute button, its volume and
// its output menu. `row` is one app of the compact sound model.
Row {
    id: root

    property var row: ({})
    property color accent: "#F171F4"
    signal toggleMute()
    signal change(real value)
    signal chooseOutput(string uid)

    objectName: "notchSoundApp:" + (row.id || "")
    height: 28
    spacing: 8

    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        opacity: root.row.muted ? 0.35 : 1
        AppIconView {
            anchors.fill: parent
            visible: root.row.app && root.row.app.bundlePath !== ""
            app: root.row.app || ({})
            size: 18
        }
        SymbolIcon {
            anchors.centerIn: parent
            visible: !root.row.app || root.row.app.bundlePath === ""
            symbol: "app"
            size: 14
            color: NotchStyle.muted
        }
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        width: 98
        spacing: 4
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.row.playing === true
            width: 5
            height: 5
            radius: 2.5
            color: root.accent
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            width: 98 - (root.row.playing ? 9 : 0)
            text: root.row.name || ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            color: "white"
        }
    }
    AppMuteButton {
        id: mute
        anchors.verticalCenter: parent.verticalCenter
        symbolColor: NotchStyle.muted
        mutedColor: NotchStyle.danger
        hoverColor: "white"
        ownTip: false
        name: root.row.name || ""
        muted: root.row.muted === true
        silent: root.row.silent === true
        size: 10
        enabled: root.row.controllable === true
        onToggle: root.toggleMute()
        NotchTip { shown: mute.pointed; text: mute.help }
    }
    NotchSlider {
        objectName: "notchAppVolume"
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 18 - 98 - 20 - 30 - 4 * 8
        enabled: root.row.controllable === true
        accessibleName: (root.row.name || "") + " volume"
        color: root.row.muted ? "#8E8E93" : root.accent
        value: root.row.muted ? 0 : (root.row.sliderValue || 0)
        onChange: value => root.change(value)
        onStep: value => root.change(value)
    }
    NotchOutputMenu {
        objectName: "notchAppOutput"
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        maximumWidth: 30
        showsLabel: false
        enabled: root.row.controllable === true
        symbol: root.row.pickerSymbol || ""
        color: root.row.followsDefault ? NotchStyle.muted : "white"
        help: root.row.pickerHelp || ""
        Accessible.name: root.row.pickerName || ""
        leading: ({key: "", name: "Same as the computer", checked: root.row.followsDefault === true})
        outputs: (root.row.outputs || []).map(o => ({key: o.uid, name: o.name, checked: o.chosen}))
        onChosen: key => root.chooseOutput(key)
    }
}
