import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// The dropdown panel's footer: "Open Tavrix" with its hot key, the settings button and the Quit button with
// its tip.
Row {
    id: footer

    /// The panel's model: the hot key shown beside "Open Tavrix", and the open and quit actions.
    required property DropdownModel dropdown

    spacing: 8
    PillButton {
        id: openButton
        objectName: "openTavrix"
        width: parent.width - settingsSlot.width - quitButton.width - 2 * 8
        implicitHeight: 28
        contentItem: Row {
            spacing: 6
            leftPadding: (openButton.availableWidth - implicitWidth) / 2
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Open Tavrix"
                font.pixelSize: 12
                font.weight: Font.Medium
            }
            PlainText {
                objectName: "hotKey"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: footer.dropdown.hotKey
                font.pixelSize: 12
                color: Theme.secondary
            }
        }
        onClicked: footer.dropdown.openMain()
    }
    SettingsButton {
        id: settingsSlot
        anchors.verticalCenter: parent.verticalCenter
    }
    PillButton {
        id: quitButton
        objectName: "quitTavrix"
        width: 36
        implicitHeight: 28
        Accessible.name: "Quit Tavrix"
        Accessible.description: quitTip.text
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "power"
                size: 14
                color: Theme.primary
            }
        }
        onClicked: footer.dropdown.quitApp()

        HoverHandler {
            id: quitHover
        }
        T.ToolTip {
            id: quitTip
            objectName: "quitTip"
            visible: quitHover.hovered
            delay: 600
            text: "Quit Tavrix (Ctrl+Q)"
            y: -implicitHeight - 4
            x: quitButton.width - implicitWidth
            padding: 6
            contentItem: PlainText {
                text: quitTip.text
                font.pixelSize: 12
            }
            background: Rectangle {
                radius: 6
                color: Theme.cardSurface
                border.width: 1
                border.color: Theme.cardBorder
            }
        }
    }
}
