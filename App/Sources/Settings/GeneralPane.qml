import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// How the app starts, how often the live views refresh, and the global shortcut; above them, while the
// settings cannot be read or saved, why.
ColumnLayout {
    id: root

    spacing: 18

    LoginItemSwitch {
        id: login
    }

    SettingsSection {
        objectName: "settingsTrouble"
        visible: StoreStatus.settingsText.length > 0 || StoreStatus.soundText.length > 0
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                symbol: "exclamationmark.triangle.fill"
                size: 14
                color: Theme.warning
            }
            PlainText {
                objectName: "settingsStatus"
                text: [StoreStatus.settingsText, StoreStatus.soundText].filter(t => t.length > 0).join("\n")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    SettingsSection {
        header: "Startup"
        SwitchRow {
            objectName: "openAtLogin"
            // The position asked for stands while the autostart entry is being written, then what it became.
            property var wanted: null
            title: "Open at login"
            detail: login.problem
            checked: wanted !== null && !login.settled ? wanted : login.enabled
            onToggled: on => {
                wanted = on;
                login.request(on);
            }
        }
        SwitchRow {
            objectName: "showInDock"
            title: "Show in Dock"
            detail: "Taskbars here list windows, not apps, so there is no Dock icon to show."
            checked: Settings.showInDock
            enabled: false
        }
        SwitchRow {
            objectName: "openWindowAtLaunch"
            title: "Open the window at login"
            checked: Settings.openWindowAtLaunch
            onToggled: on => Settings.set("openWindowAtLaunch", on)
        }
    }

    SettingsSection {
        header: "Monitoring"
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            RowLabel {
                title: "Refresh speed"
                detail: "While the window, dropdown or notch is open"
                info: "When they're closed, Tavrix checks every 5 s, for the menu bar, alerts and history."
                Layout.fillWidth: true
            }
            GlassSegmented {
                objectName: "refreshSpeed"
                tint: Theme.colors.switchOn
                options: [{value: 1, title: "1 s"}, {value: 2, title: "2 s"}, {value: 5, title: "5 s"}]
                selection: Settings.refreshSeconds
                onSelectionChanged: if (selection !== Settings.refreshSeconds) Settings.set("refreshSeconds", selection)
            }
        }
        SwitchRow {
            objectName: "slowOnBattery"
            title: "Slow down on battery"
            detail: "Updates half as often on battery or in Power Saver"
            checked: Settings.slowOnBattery
            onToggled: on => Settings.set("slowOnBattery", on)
        }
    }

    SettingsSection {
        header: "Shortcut"
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            RowLabel {
                title: "Open Tavrix"
                detail: SettingsWindow.shortcutDetail
                Layout.fillWidth: true
            }
            Rectangle {
                implicitWidth: keyCap.implicitWidth + 16
                implicitHeight: 22
                radius: 6
                color: Theme.quaternary
                opacity: Settings.globalShortcut && SettingsWindow.shortcutAvailable ? 1 : 0.4
                PlainText {
                    id: keyCap
                    anchors.centerIn: parent
                    text: "Alt+Super+M"
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }
            }
            MotionSwitch {
                objectName: "globalShortcut"
                showsLabel: false
                text: "Open Tavrix with Alt+Super+M"
                Accessible.name: text
                enabled: SettingsWindow.shortcutAvailable
                checked: Settings.globalShortcut
                onToggled: Settings.set("globalShortcut", checked)
            }
        }
    }
}
