import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrix.UI

// A row that, while `when` holds, is dimmed and answers a tap with a note explaining why, and a button
// that puts it right (`perform`). When `when` turns false an open note closes.
Item {
    id: root

    property bool when: false
    property bool explaining: false
    property string title: "Compact mode is on"
    property string message: "Only the Tavrix icon shows in the menu bar, so this item is hidden. Sound stays either way."
    property string action: "Turn off Compact mode"
    default property alias content: holder.data
    signal perform()

    implicitHeight: holder.childrenRect.height
    Layout.fillWidth: true

    onWhenChanged: if (!when) explaining = false

    Item {
        id: holder
        width: parent.width
        height: childrenRect.height
        opacity: root.when ? 0.45 : 1
    }

    MouseArea {
        objectName: "noticeCover"
        anchors.fill: parent
        visible: root.when
        onClicked: root.explaining = true
    }

    Popup {
        id: notice
        objectName: "notice"
        visible: root.explaining
        // Under the row when it fits in the window, else above it; never past the window's edges.
        property bool above: false
        y: above ? -height - 6 : root.height + 6
        x: Math.max(0, (root.width - width) / 2)
        width: 260
        padding: 14
        margins: 8
        onAboutToShow: {
            const window = root.Window.window;
            const bottom = root.mapToItem(null, 0, root.height + 6).y + implicitHeight;
            above = window !== null && bottom > window.height - margins
                    && root.mapToItem(null, 0, 0).y - 6 - implicitHeight >= margins;
        }
        onClosed: root.explaining = false
        background: Rectangle {
            radius: 10
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.cardBorder
        }
        contentItem: ColumnLayout {
            spacing: 8
            RowLayout {
                spacing: 6
                SymbolIcon {
                    symbol: "exclamationmark.triangle.fill"
                    size: 13
                    color: Theme.dark ? "#FFB066" : "#B35A10"
                }
                PlainText {
                    text: root.title
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.dark ? "#FFB066" : "#B35A10"
                }
            }
            PlainText {
                text: root.message
                font.pixelSize: 12
                color: Theme.secondary
                wrapMode: Text.Wrap
                Layout.preferredWidth: 232
            }
            PillButton {
                objectName: "noticeButton"
                text: root.action
                onClicked: {
                    root.explaining = false;
                    root.perform();
                }
            }
        }
    }
}
