import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The top line of a section page: the way back to the Overview, and the live badge.
RowLayout {
    id: row

    /// The user asked to go back to the Overview.
    signal back()

    MouseArea {
        id: backLink
        objectName: "backLink"
        implicitWidth: backRow.implicitWidth
        implicitHeight: backRow.implicitHeight
        cursorShape: Qt.PointingHandCursor
        Accessible.role: Accessible.Link
        Accessible.name: "Overview"
        onClicked: row.back()

        Row {
            id: backRow
            spacing: 2
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.left"
                size: 14
                color: linkText.color
            }
            PlainText {
                id: linkText
                anchors.verticalCenter: parent.verticalCenter
                text: "Overview"
                font.pixelSize: Math.round(12.5)
                font.weight: Font.Medium
                color: Theme.dark ? "#0A84FF" : "#007AFF"
            }
        }
    }
    Item { Layout.fillWidth: true }
    Row {
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: Theme.good
        }
        PlainText {
            text: "Live"
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.secondary
        }
    }
}
