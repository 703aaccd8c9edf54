import QtQuick
import Tavrix.UI

// The capsule tag of a change's kind, in the kind's colour on a faint fill of it.
Rectangle {
    id: tag

    /// An item of the changelog model.
    property var item
    readonly property color tint: item ? (Theme.dark ? item.tagDark : item.tagLight) : Theme.secondary

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)

    PlainText {
        id: label
        anchors.centerIn: parent
        text: tag.item ? tag.item.tagText : ""
        font.pixelSize: 10
        font.bold: true
        font.letterSpacing: 0.4
        color: tag.tint
    }
}
