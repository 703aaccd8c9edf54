import QtQuick
import Tavrix.UI

// One app of a notch list: icon, name, value, and the small quit control that arms an inline question.
Item {
    id: root

    property var app: ({})
    property bool armed: false
    signal arm()
    signal disarm()
    signal confirm()

    implicitHeight: 24

    Row {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 8
        visible: !root.armed
        AppIconView { app: root.app; size: 16; anchors.verticalCenter: parent.verticalCenter }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 16 - valueText.implicitWidth - quit.width - 3 * 8
            text: root.app.name !== undefined ? root.app.name : ""
            font.pixelSize: 12
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainText {
            id: valueText
            anchors.verticalCenter: parent.verticalCenter
            text: root.app.value !== undefined ? root.app.value : ""
            font.pixelSize: 12
            color: NotchStyle.muted
        }
        NotchButton {
            id: quit
            objectName: "quitX"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.app.canQuit === true
            width: visible ? 20 : 0
            height: 20
            circle: true
            symbol: "xmark"
            accessibleName: "Quit " + (root.app.name !== undefined ? root.app.name : "")
            onClicked: root.arm()
        }
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        spacing: 6
        visible: root.armed
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Quit " + (root.app.name !== undefined ? root.app.name : "") + "?"
            font.pixelSize: 12
            color: "white"
            elide: Text.ElideRight
        }
        NotchButton { objectName: "quitCancel"; text: "Cancel"; height: 22; onClicked: root.disarm() }
        NotchButton { objectName: "quitConfirm"; text: "Quit"; primary: true; height: 22; onClicked: root.confirm() }
    }
}
