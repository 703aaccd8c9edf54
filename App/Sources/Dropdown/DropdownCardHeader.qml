import QtQuick
import Tavrix.UI

// A card's title row: the metric chip and the title; `note` at the trailing end when given.
Item {
    id: root

    property string symbol
    property color chipColor
    property string title
    property string note
    property color noteColor: Theme.secondary

    implicitHeight: 18
    width: parent ? parent.width : 100

    Rectangle {
        id: chip
        width: 18
        height: 18
        radius: 5
        color: root.chipColor
        anchors.verticalCenter: parent.verticalCenter
        SymbolIcon {
            anchors.centerIn: parent
            symbol: root.symbol
            size: 9 // a 9-point symbol in its 18-point chip
            color: "white"
        }
    }
    PlainText {
        id: titleText
        anchors.left: chip.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width - 24 - (noteText.visible ? Math.min(noteText.implicitWidth, root.width / 2) + 4 : 0))
        text: root.title
        elide: Text.ElideRight
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
    PlainText {
        id: noteText
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width - titleText.width - 28)
        visible: root.note !== ""
        text: root.note
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignRight
        font.pixelSize: 11
        color: root.noteColor
    }
}
