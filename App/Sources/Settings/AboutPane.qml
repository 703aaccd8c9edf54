import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The product, its version, a way to write to support, the update check and, when the build has a
// donation page, an invitation to donate.
ColumnLayout {
    id: root
    objectName: "aboutPane"

    /// The updater the pane follows; the app's own by default.
    property var updater: Updater
    /// Where "Email support" writes to; the link is absent without one.
    property string supportAddress: SettingsWindow.supportAddress

    spacing: 18

    SettingsSection {
        // The row takes the card's width and the stack stands in its middle.
        Item {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 16
            ColumnLayout {
                id: header
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                spacing: 8
                VelnorLogo {
                    objectName: "aboutLogo"
                    Layout.alignment: Qt.AlignHCenter
                    size: 64
                }
                PlainText {
                    objectName: "aboutName"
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
                    // Only a build with a support address has somewhere to write to.
                    visible: root.supportAddress.length > 0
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
    }

    SettingsSection {
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            RowLabel {
                objectName: "updateStatus"
                title: "Check for updates"
                // The updater goes before the windows when the app quits.
                detail: root.updater ? UpdateStatus.line(root.updater.isConfigured, root.updater.lastCheck) : ""
                Layout.fillWidth: true
            }
            PillButton {
                objectName: "checkNow"
                text: "Check Now"
                enabled: !!root.updater && root.updater.canCheck
                opacity: enabled ? 1 : 0.45
                onClicked: root.updater.checkForUpdates()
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
