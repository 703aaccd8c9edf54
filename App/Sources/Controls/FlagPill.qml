import QtQuick
import Tavrix.UI

// The small orange tag beside an app's name that carries its flag text; sized to its text.
Rectangle {
    id: root

    property string text

    implicitWidth: label.implicitWidth + 12
    implicitHeight: 17
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Qt.rgba(0xE0 / 255, 0x78 / 255, 0x2A / 255, 0.16)

    PlainText {
        id: label
        anchors.centerIn: parent
        text: root.text
        maximumLineCount: 1
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Theme.colors["flag"]
    }
}
