import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// The row at the top of a main-window page: "Overview" leads back (Escape presses it too), "Live" on the right.
Item {
    id: root

    signal back()

    implicitWidth: button.implicitWidth + 20 + live.implicitWidth
    implicitHeight: Math.max(button.implicitHeight, live.implicitHeight)

    T.AbstractButton {
        id: button
        objectName: "backButton"
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight + 4
        Accessible.name: "Overview"
        onClicked: root.back()

        contentItem: Row {
            id: label
            spacing: 3
            opacity: button.down ? 0.6 : 1
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.left"
                size: 13
                color: Theme.colors["metric.cpu"]
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Overview"
                font.pixelSize: Math.round(12.5)
                font.weight: Font.Medium
                color: Theme.colors["metric.cpu"]
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        onActivated: button.clicked()
    }

    Row {
        id: live
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: Theme.good
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Live"
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.secondary
        }
    }
}
