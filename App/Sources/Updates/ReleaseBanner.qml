import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The card of the newest release on the banners' gradient: version, title, "INSTALLED" when it runs, the
// date with the number of changes, and the summary.
Item {
    id: banner

    /// A release of the changelog model.
    property var release
    property bool installed: false

    implicitWidth: 400
    implicitHeight: column.implicitHeight + 28

    ChangelogGradient {
        anchors.fill: parent
        radius: 8
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PlainText {
                Layout.alignment: Qt.AlignBaseline
                text: banner.release ? banner.release.version : ""
                font.pixelSize: 22
                font.bold: true
                color: "white"
            }
            PlainText {
                Layout.alignment: Qt.AlignBaseline
                Layout.fillWidth: true
                text: banner.release ? banner.release.title : ""
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: "white"
                elide: Text.ElideRight
            }
            Rectangle {
                visible: banner.installed
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: installedText.implicitWidth + 16
                implicitHeight: installedText.implicitHeight + 4
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.25)
                PlainText {
                    id: installedText
                    anchors.centerIn: parent
                    text: "INSTALLED"
                    font.pixelSize: 10
                    font.bold: true
                    color: "white"
                }
            }
        }
        PlainText {
            text: banner.release ? banner.release.countLine : ""
            font.pixelSize: 12
            color: "white"
            opacity: 0.9
        }
        PlainText {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: banner.release ? banner.release.summary : ""
            font.pixelSize: 12
            color: "white"
            opacity: 0.95
            wrapMode: Text.Wrap
        }
    }
}
