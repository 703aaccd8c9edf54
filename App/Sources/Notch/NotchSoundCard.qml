import QtQuick
import Tavrix.UI

// The opened notch's sound card: the output's volume with its mute button.
Rectangle {
    id: root

    property var monitor: null
    property var router: null

    radius: 14
    color: NotchStyle.card

    NotchPageModel { id: page; monitor: root.monitor; stat: "cpu" }

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        PlainText {
            text: "Sound"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: NotchStyle.muted
        }
        SoundLevelSlider {
            objectName: "notchVolume"
            width: parent.width
            monitor: root.monitor
            value: page.volume
        }
    }
}
