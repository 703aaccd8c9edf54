import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// The panel that drops down from the tray items: header, page tabs, the chosen page and the footer with
// the app's three main actions. While hidden it unloads its page and follows nothing.
Item {
    id: root

    property Monitor monitor
    property QtObject router
    property QtObject windows: null
    /// The app's updater: an update it holds shows in the header.
    property QtObject updater: Updater
    /// The tallest the panel may be: the screen's free height.
    property real maximumHeight: Screen.desktopAvailableHeight

    readonly property bool shown: Window.window !== null && Window.window.visible
    readonly property alias model: panelModel

    width: 372
    implicitWidth: 372
    implicitHeight: column.implicitHeight + 24
    focus: true

    SystemPalette {
        id: systemPalette
    }
    SettingsShortcut {}
    DropdownModel {
        id: panelModel
        monitor: root.monitor
        windows: root.windows
        active: root.shown
    }
    CompactSoundModel {
        id: soundModel
        monitor: root.monitor
        router: root.router
        active: root.shown
    }
    onShownChanged: {
        if (!shown) panelModel.disappeared()
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Q && (event.modifiers & Qt.ControlModifier)) {
            panelModel.quitApp()
            event.accepted = true
        } else if (event.key === Qt.Key_M && (event.modifiers & Qt.AltModifier)
                   && (event.modifiers & Qt.MetaModifier)) {
            panelModel.openMain()
            event.accepted = true
        }
    }

    // "solid" lays the window colour behind the panel; anything else keeps the translucent fill.
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: panelModel.solid ? Theme.windowSurface
                              : Qt.rgba(Theme.windowSurface.r, Theme.windowSurface.g, Theme.windowSurface.b, 0.94)
        border.width: 1
        border.color: Theme.cardBorder
    }

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10

        // Header
        Item {
            id: header
            width: parent.width
            height: 22
            VelnorLogo {
                id: logo
                size: 22
            }
            PlainText {
                anchors.left: logo.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Tavrix"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            // While an update waits: the button that installs it, in place of the live indicator.
            PillButton {
                id: updateButton
                objectName: "updateReady"
                visible: root.updater !== null && root.updater.hasAvailable
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                prominent: true
                tint: systemPalette.highlight
                leftPadding: 9
                rightPadding: 9
                topPadding: 3
                bottomPadding: 3
                implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
                text: visible ? panelModel.updateLabel(root.updater.available) : ""
                Accessible.name: text
                contentItem: Row {
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "sparkles"
                        size: 9
                        color: "white"
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        // A long version is cut short rather than pushing the name aside.
                        width: Math.min(implicitWidth, header.width - 120)
                        text: updateButton.text
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: "white"
                        elide: Text.ElideRight
                    }
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "chevron.right"
                        size: 8
                        color: "white"
                    }
                }
                onClicked: root.updater.checkForUpdates()
                HoverHandler {
                    id: updateHover
                }
                DropdownTip {
                    shown: updateHover.hovered
                    text: updateButton.visible ? panelModel.updateHelp(root.updater.available) : ""
                }
            }
            Row {
                objectName: "live"
                visible: !updateButton.visible
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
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

        // Page tabs
        TopTabs {
            id: tabs
            objectName: "pageTabs"
            width: parent.width
            compact: true
            sections: panelModel.tabs.map(t => t.value)
            selection: panelModel.selection
            onSelectionChanged: if (selection !== panelModel.selection) panelModel.select(selection)
        }

        // Page content, or the loading state; taller than the screen allows, it scrolls under the fixed
        // header, tabs and footer.
        Flickable {
            id: pageArea
            readonly property real natural: panelModel.live ? page.height : 220
            readonly property real room: root.maximumHeight > 0
                                         ? root.maximumHeight - (24 + header.height + tabs.height + footer.height + 3 * column.spacing)
                                         : natural
            width: parent.width
            height: Math.max(120, Math.min(natural, room))
            contentWidth: width
            contentHeight: natural
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            PlainText {
                anchors.centerIn: parent
                visible: !panelModel.live
                text: "Reading your computer\u2026"
                font.pixelSize: 13
                color: Theme.secondary
            }
            Loader {
                id: page
                width: pageArea.width
                active: root.shown && panelModel.live
                sourceComponent: {
                    switch (panelModel.selection) {
                    case "overview": return overview
                    case "sound": return soundPage
                    case "bluetooth": return bluetoothPage
                    default: return metricPage
                    }
                }
            }
        }

        // Footer
        DropdownFooter {
            id: footer
            width: parent.width
            dropdown: panelModel
        }
    }

    // The toast floats 56 points above the bottom edge, over whatever page is shown.
    Rectangle {
        objectName: "toast"
        visible: root.monitor !== null && root.monitor.toast !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 56
        width: toastRow.implicitWidth + 24
        height: toastRow.implicitHeight + 16
        radius: height / 2
        color: Qt.rgba(Theme.cardSurface.r, Theme.cardSurface.g, Theme.cardSurface.b, 0.92)
        border.width: 1
        border.color: Theme.cardBorder
        Row {
            id: toastRow
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "checkmark"
                size: 13
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.monitor ? root.monitor.toast : ""
                font.pixelSize: 13
            }
        }
    }

    Component {
        id: overview
        DropdownOverview {
            width: column.width
            dropdown: panelModel
            sound: soundModel
            snapshot: root.monitor.snapshot
        }
    }
    Component {
        id: metricPage
        DropdownMetricPage {
            width: column.width
            section: panelModel.selection
            monitor: root.monitor
            dropdown: panelModel
        }
    }
    Component {
        id: soundPage
        CompactSoundPanel {
            width: column.width
            sound: soundModel
            showsTitle: true
            Component.onCompleted: if (root.router) root.router.pageAppeared()
            Component.onDestruction: if (root.router) root.router.visible = false
        }
    }
    Component {
        id: bluetoothPage
        DropdownBluetooth {
            width: column.width
            monitor: root.monitor
        }
    }
}
