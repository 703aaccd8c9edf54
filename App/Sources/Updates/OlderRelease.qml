import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// An older release as a line with a disclosure triangle: version, title, date with the number of changes
// and one dot per area; open, its changes below.
Item {
    id: older

    /// A release of the changelog model.
    property var release
    property bool open: false

    implicitWidth: 400
    implicitHeight: header.height + (open ? changes.implicitHeight : 0)

    Item {
        id: header
        width: parent.width
        height: 30
        Accessible.role: Accessible.Button
        Accessible.name: older.release ? older.release.version + " " + older.release.title : ""
        Accessible.onPressAction: older.open = !older.open

        TapHandler {
            onTapped: older.open = !older.open
        }

        RowLayout {
            anchors.fill: parent
            spacing: 8

            SymbolIcon {
                symbol: "chevron.right"
                size: 14
                color: Theme.secondary
                rotation: older.open ? 90 : 0
            }
            PlainText {
                text: older.release ? older.release.version : ""
                font.pixelSize: 15
                font.bold: true
            }
            PlainText {
                text: older.release ? older.release.title : ""
                font.pixelSize: 13
            }
            PlainText {
                Layout.fillWidth: true
                text: older.release ? older.release.countLine : ""
                font.pixelSize: 12
                color: Theme.secondary
                elide: Text.ElideRight
            }
            Row {
                spacing: 3
                Repeater {
                    model: older.release ? older.release.dots : []
                    delegate: Rectangle {
                        required property var modelData
                        width: 8
                        height: 8
                        radius: 4
                        color: Theme.dark ? modelData.dark : modelData.light
                    }
                }
            }
        }
    }

    Column {
        id: changes
        visible: older.open
        y: header.height
        width: parent.width
        leftPadding: 22

        Repeater {
            model: older.open && older.release ? older.release.items : []
            delegate: ChangeRow {
                required property var modelData
                width: changes.width - changes.leftPadding
                item: modelData
            }
        }
    }
}
