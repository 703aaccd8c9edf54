import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// A detail card: the title with an optional note beside it over the content, inset 16. The card takes
// the whole size its parent gives it and keeps its content at the top.
Card {
    id: root

    property string title
    property string note
    default property alias content: body.data
    property real contentSpacing: 10

    implicitWidth: column.implicitWidth + 32
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 14

        Item {
            Layout.fillWidth: true
            implicitHeight: titleText.implicitHeight

            PlainText {
                id: titleText
                text: root.title
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            PlainText {
                anchors.right: parent.right
                anchors.baseline: titleText.baseline
                visible: root.note.length > 0
                width: Math.min(implicitWidth, parent.width - titleText.implicitWidth - 8)
                text: root.note
                elide: Text.ElideRight
                font.pixelSize: Math.round(11.5)
                color: Theme.secondary
            }
        }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: root.contentSpacing
        }
    }
}
