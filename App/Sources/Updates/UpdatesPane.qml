import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrix.UI

// The Updates pane of the settings: the running version with the state of update checks, the automatic
// check switch, "Check Now", a banner while an update is ready, and the release history with a link to the
// changelog on the web. Reads the app's `Updater` and `Changelog`.
Item {
    id: pane

    /// The updater the pane shows; the app's own by default.
    property var updater: Updater
    /// The switch's position: read once from the framework when the pane is made; written back on change.
    property bool autoUpdate: false

    implicitWidth: 620
    implicitHeight: 640
    Component.onCompleted: autoUpdate = updater.automaticChecks()

    Rectangle {
        anchors.fill: parent
        color: Theme.windowSurface
    }

    Flickable {
        id: flick
        objectName: "flick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: form
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 8

            // Section 1: updates.
            PlainText {
                text: "Updates"
                font.pixelSize: 13
                font.bold: true
                color: Theme.secondary
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: settingsRows.implicitHeight
                radius: 10
                color: Theme.cardSurface
                border.width: 1
                border.color: Theme.cardBorder

                ColumnLayout {
                    id: settingsRows
                    width: parent.width
                    spacing: 0

                    MotionSwitch {
                        id: autoSwitch
                        objectName: "autoUpdate"
                        Layout.fillWidth: true
                        Layout.margins: 12
                        text: "Check for updates automatically"
                        enabled: !!pane.updater && pane.updater.isConfigured
                        checked: pane.autoUpdate
                        onToggled: {
                            pane.autoUpdate = checked;
                            pane.updater.setAutomaticChecks(checked);
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        implicitHeight: 1
                        color: Theme.cardBorder
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 12
                        spacing: 12

                        RowLabel {
                            Layout.fillWidth: true
                            // The updater goes before the windows when the app quits.
                            title: pane.updater ? pane.updater.versionTitle : ""
                            detail: pane.updater ? UpdateStatus.line(pane.updater.isConfigured, pane.updater.lastCheck) : ""
                        }
                        PillButton {
                            objectName: "checkNow"
                            text: "Check Now"
                            enabled: !!pane.updater && pane.updater.canCheck
                            opacity: enabled ? 1 : 0.45
                            onClicked: pane.updater.checkForUpdates()
                        }
                    }
                }
            }

            // The ready banner.
            Item {
                objectName: "readyBanner"
                visible: !!pane.updater && pane.updater.hasAvailable
                Layout.fillWidth: true
                implicitHeight: visible ? bannerRow.implicitHeight + 24 : 0

                ChangelogGradient {
                    anchors.fill: parent
                    radius: 8
                }
                RowLayout {
                    id: bannerRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10

                    SymbolIcon {
                        symbol: "sparkles"
                        size: 13
                        color: "white"
                    }
                    PlainText {
                        Layout.fillWidth: true
                        text: pane.updater ? pane.updater.readyTitle : ""
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: "white"
                        elide: Text.ElideRight
                    }
                    T.Button {
                        id: installButton
                        objectName: "install"
                        implicitWidth: installText.implicitWidth + 24
                        implicitHeight: 26
                        contentItem: PlainText {
                            id: installText
                            text: "Install and Relaunch"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: "#1D1D1F"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: "white"
                            opacity: installButton.down ? 0.8 : 1
                        }
                        onClicked: pane.updater.checkForUpdates()
                    }
                }
            }

            // Section 2: the release history.
            RowLayout {
                visible: Changelog.exists
                Layout.fillWidth: true
                Layout.topMargin: 12

                PlainText {
                    text: "What’s New"
                    font.pixelSize: 13
                    font.bold: true
                    color: Theme.secondary
                }
                Item {
                    Layout.fillWidth: true
                }
                T.Button {
                    id: webLink
                    visible: Changelog.webLink !== ""
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    padding: 0
                    contentItem: PlainText {
                        text: "Changelog on the web"
                        font.pixelSize: 12
                        color: Theme.dark ? "#0A84FF" : "#007AFF"
                        opacity: webLink.down ? 0.7 : 1
                    }
                    background: null
                    onClicked: Changelog.openWebLink()
                }
            }

            Rectangle {
                visible: Changelog.exists && Changelog.releases.length > 0
                Layout.fillWidth: true
                implicitHeight: releases.implicitHeight + 24
                radius: 10
                color: Theme.cardSurface
                border.width: 1
                border.color: Theme.cardBorder

                ColumnLayout {
                    id: releases
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6

                    Repeater {
                        model: Changelog.releases
                        delegate: ColumnLayout {
                            id: release
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            spacing: 0

                            ReleaseBanner {
                                visible: release.index === 0
                                Layout.fillWidth: true
                                Layout.bottomMargin: 6
                                release: release.modelData
                                installed: release.modelData.installed
                            }
                            Repeater {
                                model: release.index === 0 ? release.modelData.items : []
                                delegate: ChangeRow {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    item: modelData
                                }
                            }
                            OlderRelease {
                                objectName: "older-" + release.modelData.version
                                visible: release.index > 0
                                Layout.fillWidth: true
                                release: release.modelData
                            }
                        }
                    }
                }
            }
        }
    }
}
