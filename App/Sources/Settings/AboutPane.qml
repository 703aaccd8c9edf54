import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The product, its version, a way to write to support, the update check and, when the build has a
// donation page, an invitation to donate.
ColumnLayout {
    id: root

    spacing: 18

    SettingsSection {
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            VelnorLogo {
                Layout.alignment: Qt.AlignHCenter
                size: 64
            }
            PlainText {
                text: "Tavrix"
                font.pixelSize: 20
                font.bold: true
                Layout.alignment: Qt.AlignHCenter
            }
            PlainText {
                objectName: "versionLine"
                text: "Version " + SettingsWindow.version
                font.pixelSize: 12
                color: Theme.secondary
                Layout.alignment: Qt.AlignHCenter
            }
            PlainText {
                objectName: "emailSupport"
                text: "Email support"
                font.pixelSize: 12
                color: Theme.colors.switchOn
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 2
                Accessible.role: Accessible.Link
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: SettingsWindow.emailSupport()
                }
            }
        }
    }

    SettingsSection {
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            RowLabel {
                objectName: "updateStatus"
                title: "Check for updates"
                detail: UpdateStatus.line(SettingsWindow.updatesConfigured, new Date(NaN))
                Layout.fillWidth: true
            }
            PillButton {
                objectName: "checkNow"
                text: "Check Now"
                enabled: SettingsWindow.updatesConfigured
                opacity: enabled ? 1 : 0.45
            }
        }
        ValueRow {
            title: "Made with care for Linux"
            value: SettingsWindow.platformLine
        }
    }

    SettingsSection {
        visible: SettingsWindow.donationPage.length > 0
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            RowLabel {
                title: "Support Tavrix"
                detail: "Tavrix is free. A small donation keeps it going."
                Layout.fillWidth: true
            }
            PillButton {
                text: "Donate"
                onClicked: SettingsWindow.openUrl(SettingsWindow.donationPage)
            }
        }
    }
}
