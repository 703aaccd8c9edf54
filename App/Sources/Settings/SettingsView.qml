import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrix.UI

// The settings window: a tab bar of up to eight panes, the selected one remembered in "settingsTab". The
// window is 520 wide whatever the pane and as tall as the pane needs; Appearance, Menu Bar, Alerts and
// Updates are 640 tall and scroll inside, and any pane scrolls where the screen leaves less height.
Rectangle {
    id: root

    property var monitor: null
    property var router: null
    // Built again whenever the selected tab changes, so a notch screen that came or went shows then.
    property var tabs: SettingsWindow.tabs()
    readonly property string tab: SettingsWindow.shownTab(Settings.settingsTab)
    readonly property var fixedTabs: ["appearance", "menuBar", "alerts", "updates"]
    readonly property bool scrolls: fixedTabs.indexOf(tab) >= 0
    // The Updates pane scrolls itself and keeps its own margins: it fills the area under the bar.
    readonly property real inset: tab === "updates" ? 0 : 20

    color: Theme.windowSurface
    implicitWidth: 520
    implicitHeight: bar.height + (scrolls ? 640 : pane.paneHeight + 40)

    onTabChanged: tabs = SettingsWindow.tabs()
    onImplicitHeightChanged: fitWindow()
    // The view is made before it is put in its window: fit once it is there.
    readonly property var hostWindow: Window.window
    onHostWindowChanged: fitWindow()
    Component.onCompleted: fitWindow()

    function fitWindow() {
        // Nothing to fit while the view has no window (made before it, or being taken down with it).
        if (!root.hostWindow || !SettingsWindow)
            return;
        SettingsWindow.fitWindow(root, 520, root.implicitHeight);
    }
    function select(value) {
        Settings.set("settingsTab", value);
    }

    SettingsShortcut {}

    Rectangle {
        id: bar
        width: parent.width
        height: 62
        color: Theme.cardSurface
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.cardBorder
        }
        // A window narrower than its tabs (on a small screen) scrolls them sideways; otherwise they stand
        // centred.
        Flickable {
            id: tabStrip
            objectName: "tabStrip"
            anchors.fill: parent
            anchors.bottomMargin: 1
            contentWidth: Math.max(width, tabRow.width)
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            interactive: tabRow.width > width
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: ScrollBar {
                policy: tabStrip.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            Row {
                id: tabRow
                x: Math.max(0, (tabStrip.width - width) / 2)
                y: Math.round((tabStrip.height - height) / 2)
                spacing: 2
                Repeater {
                    model: root.tabs
                    delegate: Rectangle {
                        id: tabButton
                        required property var modelData
                        readonly property bool current: root.tab === modelData.value
                        objectName: "tab_" + modelData.value
                        width: Math.max(56, label.implicitWidth + 12)
                        height: 50
                        radius: 8
                        color: current ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08) : "transparent"
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.title
                        Accessible.selected: current
                        Column {
                            anchors.centerIn: parent
                            spacing: 3
                            SymbolIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                symbol: tabButton.modelData.symbol
                                size: 20
                                color: tabButton.current ? Theme.colors.switchOn : Theme.secondary
                            }
                            PlainText {
                                id: label
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tabButton.modelData.title
                                font.pixelSize: 11
                                color: tabButton.current ? Theme.colors.switchOn : Theme.secondary
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.select(tabButton.modelData.value)
                        }
                    }
                }
            }
        }
    }

    Flickable {
        id: flick
        objectName: "paneScroller"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: pane.paneHeight + 2 * root.inset
        interactive: root.scrolls || contentHeight > height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: flick.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        Loader {
            id: pane
            objectName: "pane"
            x: root.inset
            y: root.inset
            width: root.width - 2 * root.inset
            readonly property real paneHeight: item ? item.implicitHeight : 0
            // Each pane is made when its tab is shown, and only then.
            source: {
                switch (root.tab) {
                case "appearance": return "qrc:/qt/qml/Tavrix/UI/AppearancePane.qml";
                case "menuBar": return "qrc:/qt/qml/Tavrix/UI/MenuBarPane.qml";
                case "notch": return "qrc:/qt/qml/Tavrix/UI/NotchPane.qml";
                case "alerts": return "qrc:/qt/qml/Tavrix/UI/AlertsPane.qml";
                case "privacy": return "qrc:/qt/qml/Tavrix/UI/PrivacyPane.qml";
                case "updates": return SettingsWindow.hasView("UpdatesPane") ? "qrc:/qt/qml/Tavrix/UI/UpdatesPane.qml" : "";
                case "about": return "qrc:/qt/qml/Tavrix/UI/AboutPane.qml";
                default: return "qrc:/qt/qml/Tavrix/UI/GeneralPane.qml";
                }
            }
            onLoaded: {
                flick.contentY = 0;
                if (item.hasOwnProperty("monitor"))
                    item.monitor = root.monitor;
                if (item.hasOwnProperty("router"))
                    item.router = root.router;
            }
        }
    }
}
