import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// Which alerts may be raised, quiet hours, a test alert, and a banner while no notification server runs.
ColumnLayout {
    id: root

    property var alerts: SettingsWindow.alerts

    spacing: 18

    AlertsPaneModel {
        id: paneModel
        alerts: root.alerts
    }

    Component.onCompleted: paneModel.refreshAuthorization()

    SettingsSection {
        objectName: "permissionBanner"
        visible: paneModel.denied
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PlainText {
                text: "Notifications are off for Tavrix"
                Layout.fillWidth: true
            }
            PillButton {
                // No settings page to open here: notifications come from the desktop's server.
                text: "Open System Settings"
                enabled: false
                opacity: 0.45
            }
        }
    }

    SettingsSection {
        footer: paneModel.presetNote
        fadesFooter: true
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PlainText {
                text: "Alert me"
                Layout.fillWidth: true
            }
            GlassSegmented {
                objectName: "presetChoice"
                tint: Theme.colors.switchOn
                options: paneModel.presetOptions
                selection: paneModel.preset
                onSelectionChanged: if (selection !== paneModel.preset) paneModel.choose(selection)
            }
        }
    }

    SettingsSection {
        // Five rows that live as long as the pane, so an open group stays open while its alerts change.
        Repeater {
            model: 5
            delegate: AlertGroupRow {
                required property int index
                group: paneModel.groups[index]
                onSetKinds: (kinds, on) => paneModel.set(kinds, on)
            }
        }
    }

    SettingsSection {
        SwitchRow {
            objectName: "quietHours"
            title: "Quiet hours"
            detail: "22:00 \u2013 08:00"
            checked: Settings.quietHours
            onToggled: on => Settings.set("quietHours", on)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            RowLabel {
                objectName: "testRow"
                title: "See what an alert looks like"
                detail: paneModel.testResult.length > 0 ? paneModel.testResult : (root.alerts ? root.alerts.lastError : "")
                Layout.fillWidth: true
            }
            PillButton {
                objectName: "sendTest"
                text: "Send Test Alert"
                onClicked: paneModel.sendTest()
            }
        }
    }
}
