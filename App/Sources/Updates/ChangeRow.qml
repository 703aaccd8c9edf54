import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// One change: the area chip, the area's name with the kind's tag, the title and the text, and the
// change's picture when it has one.
Item {
    id: row

    /// An item of the changelog model.
    property var item
    property bool showsImage: true
    readonly property bool hasPicture: showsImage && item && item.picture !== ""

    implicitWidth: 400
    implicitHeight: layout.implicitHeight + 12
    Accessible.role: Accessible.StaticText
    Accessible.name: item ? item.areaLabel + ", " + item.tagText + ", " + item.title + ", " + item.text : ""

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 6
        spacing: 12

        ChangeAreaChip {
            Layout.alignment: Qt.AlignTop
            item: row.item
            size: 26
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 3

            RowLayout {
                spacing: 6
                PlainText {
                    visible: text !== ""
                    text: row.item ? row.item.areaLabel : ""
                    font.pixelSize: 11
                    font.bold: true
                    color: row.item ? (Theme.dark ? row.item.areaDark : row.item.areaLight) : Theme.secondary
                }
                ChangeKindTag {
                    item: row.item
                }
            }
            PlainText {
                Layout.fillWidth: true
                text: row.item ? row.item.title : ""
                font.pixelSize: 13
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            PlainText {
                Layout.fillWidth: true
                text: row.item ? row.item.text : ""
                font.pixelSize: 12
                color: Theme.secondary
                wrapMode: Text.Wrap
            }
        }

        ChangePicture {
            visible: row.hasPicture
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 112
            Layout.preferredHeight: 70
            radius: 8
            readonly property color area: row.item ? (Theme.dark ? row.item.areaDark : row.item.areaLight) : Theme.secondary
            backdrop: Qt.rgba(area.r, area.g, area.b, 0.15)
            source: row.hasPicture ? row.item.picture : ""
            Accessible.ignored: true
        }
    }
}
