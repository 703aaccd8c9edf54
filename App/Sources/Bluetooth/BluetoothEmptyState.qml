import QtQuick
import Tavrix.UI

// The card that stands in for a list with nothing to show.
Card {
    id: root

    property string symbol
    property string title
    property string message

    implicitHeight: Math.max(200, column.implicitHeight + 40)

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 10

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 44
            radius: 22
            color: Theme.quaternary
            SymbolIcon {
                anchors.centerIn: parent
                symbol: root.symbol
                size: 18
                color: Theme.secondary
            }
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.message
            font.pixelSize: Math.round(12.5)
            color: Theme.secondary
        }
    }
}
