import QtQuick
import Tavrix.UI

// A page graph: its scale text at the top right, then the graph laid over three faint dashed lines.
Item {
    id: root

    property string scale
    default property alias content: area.data

    Column {
        anchors.fill: parent
        spacing: 4

        PlainText {
            id: scaleText
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: root.scale
            font.pixelSize: Math.round(10.5)
            color: Theme.tertiary
        }

        Item {
            id: area
            width: parent.width
            height: root.height - scaleText.height - 4

            GraphGrid {
                anchors.fill: parent
                color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.14)
            }
        }
    }
}
