import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrix.UI

// The What's New window: the release of the running version (else the newest) under a coloured header with
// the logo, its picture, up to four highlights, and the way to all changes or on. Without a release the
// window stays empty. It is as tall as its content.
Rectangle {
    id: root

    property var monitor
    property var router
    /// The window's actions beside closing (a WhatsNewModel); "See all" only closes without one.
    property var whatsNew
    /// Closes the window.
    property var closeAction: function () {
        if (root.Window.window)
            root.Window.window.close();
    }

    readonly property var release: Changelog.hasWhatsNew ? Changelog.whatsNew : null
    readonly property var hostWindow: Window.window

    function seeAll() {
        if (root.whatsNew)
            root.whatsNew.seeAll();
        root.closeAction();
    }

    function fitWindow() {
        const w = root.hostWindow;
        if (!w || root.implicitHeight <= 0)
            return;
        // A window of fixed size keeps it, at the height of the content.
        if (w.minimumHeight === w.maximumHeight) {
            w.minimumHeight = Math.min(w.minimumHeight, root.implicitHeight);
            w.maximumHeight = root.implicitHeight;
            w.minimumHeight = root.implicitHeight;
        }
        w.height = root.implicitHeight;
    }

    implicitWidth: 560
    implicitHeight: release ? content.implicitHeight : 0
    width: 560
    color: Theme.windowSurface
    focus: true
    onImplicitHeightChanged: fitWindow()
    onHostWindowChanged: fitWindow()
    Component.onCompleted: forceActiveFocus()
    Keys.onReturnPressed: root.closeAction()
    Keys.onEnterPressed: root.closeAction()

    SettingsShortcut {}
    ColumnLayout {
        id: content
        visible: root.release !== null
        width: parent.width
        spacing: 0

        // Header: the gradient with its light, the logo, and the version.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 236
            z: 0

            ChangelogGradient {
                anchors.fill: parent
                glow: true
            }

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 44
                anchors.leftMargin: 32
                anchors.rightMargin: 32
                spacing: 18

                Item {
                    Layout.preferredWidth: 76
                    Layout.preferredHeight: 76
                    Layout.alignment: Qt.AlignVCenter

                    SoftShadow {
                        x: -margin
                        y: -margin + 6
                        width: parent.width + 2 * margin
                        height: parent.height + 2 * margin
                        margin: 18
                        blur: 9
                        shapeRadius: 76 * 0.225
                        color: Qt.rgba(0, 0, 0, 0.3)
                    }
                    LogoTile {
                        anchors.fill: parent
                        dark: true
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Tavrix"
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.fillWidth: true
                    spacing: 4

                    PlainText {
                        text: "WHAT’S NEW"
                        font.pixelSize: 12
                        font.bold: true
                        font.letterSpacing: 1.2
                        color: "white"
                        opacity: 0.85
                    }
                    PlainText {
                        Layout.fillWidth: true
                        text: root.release ? root.release.versionTitle : ""
                        font.pixelSize: 28
                        font.bold: true
                        color: "white"
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        spacing: 8
                        Repeater {
                            model: root.release ? [root.release.title, root.release.date] : []
                            delegate: Rectangle {
                                required property string modelData
                                implicitWidth: pillText.implicitWidth + 20
                                implicitHeight: pillText.implicitHeight + 6
                                radius: height / 2
                                color: Qt.rgba(1, 1, 1, 0.22)
                                PlainText {
                                    id: pillText
                                    anchors.centerIn: parent
                                    text: parent.modelData
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    color: "white"
                                }
                            }
                        }
                    }
                }
            }
        }

        // The hero picture, overlapping the header's lower edge.
        Item {
            visible: hero !== null
            readonly property var hero: root.release ? root.release.hero : null
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 512
            Layout.preferredHeight: hero ? root.release.heroHeight : 0
            Layout.topMargin: hero ? -58 : 0
            z: 1

            SoftShadow {
                x: -margin
                y: -margin + 10
                width: parent.width + 2 * margin
                height: parent.height + 2 * margin
                margin: 40
                blur: 20
                color: Qt.rgba(0, 0, 0, 0.35)
            }
            Image {
                anchors.fill: parent
                source: parent.hero ? parent.hero.picture : ""
                fillMode: Image.Stretch
                smooth: true
                mipmap: true
                Accessible.role: Accessible.Graphic
                Accessible.name: parent.hero ? parent.hero.title : ""
            }
        }

        // Highlights.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 30
            Layout.rightMargin: 30
            Layout.topMargin: 22
            Layout.bottomMargin: 16
            spacing: 14

            Repeater {
                model: root.release ? root.release.highlights : []
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 12

                    ChangeAreaChip {
                        Layout.alignment: Qt.AlignTop
                        item: modelData
                        size: 32
                    }
                    ColumnLayout {
                        Layout.alignment: Qt.AlignTop
                        Layout.fillWidth: true
                        spacing: 3
                        RowLayout {
                            spacing: 7
                            PlainText {
                                text: modelData.title
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                            ChangeKindTag {
                                item: modelData
                            }
                        }
                        PlainText {
                            Layout.fillWidth: true
                            text: modelData.text
                            font.pixelSize: 13
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.cardBorder
        }

        // Footer.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 14

            T.Button {
                id: seeAllButton
                objectName: "seeAll"
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                text: root.release ? root.release.seeAll : ""
                padding: 0
                contentItem: PlainText {
                    text: seeAllButton.text
                    font.pixelSize: 13
                    color: Theme.dark ? "#0A84FF" : "#007AFF"
                    opacity: seeAllButton.down ? 0.7 : 1
                }
                background: null
                onClicked: root.seeAll()
            }
            Item {
                Layout.fillWidth: true
            }
            PillButton {
                objectName: "continue"
                text: "Continue"
                prominent: true
                tint: Theme.dark ? "#0A84FF" : "#007AFF"
                implicitHeight: 28
                leftPadding: 16
                rightPadding: 16
                onClicked: root.closeAction()
            }
        }
    }
}
