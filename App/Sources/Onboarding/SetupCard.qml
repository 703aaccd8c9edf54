import QtQuick
import Tavrix.UI

// A card that holds one group of choices under an optional small title.
Card {
    id: root

    property string title
    default property alias content: body.data

    radius: 12
    implicitHeight: column.implicitHeight + 20

    Column {
        id: column
        x: 10
        y: 10
        width: root.width - 20
        spacing: 3

        PlainText {
            visible: root.title.length > 0
            leftPadding: 4
            rightPadding: 4
            bottomPadding: 3
            text: root.title
            font.pixelSize: 11
            font.bold: true
            font.letterSpacing: 0.6
            color: Theme.secondary
        }

        Item {
            id: body
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }
}
