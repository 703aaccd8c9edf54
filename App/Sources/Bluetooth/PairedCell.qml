import QtQuick
import Tavrix.UI

// One paired device beside Connect; an empty cell when `device` is null.
Item {
    id: root

    property var device: null
    signal connect()

    implicitHeight: 28 + 18

    Row {
        visible: root.device !== null && root.device !== undefined
        x: 14
        width: root.width - 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Rectangle {
            width: 28
            height: 28
            radius: 7
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(Theme.quaternary.r, Theme.quaternary.g, Theme.quaternary.b, Theme.quaternary.a * 0.6)
            SymbolIcon {
                anchors.centerIn: parent
                symbol: root.device ? root.device.symbol : ""
                size: 13
                color: Theme.secondary
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28 - button.width - 28
            spacing: 1
            PlainText {
                width: parent.width
                text: root.device ? root.device.name : ""
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainText {
                width: parent.width
                text: root.device ? root.device.subtitle : ""
                font.pixelSize: Math.round(11.5)
                color: Theme.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        BluetoothControlButton {
            id: button
            objectName: "connectButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Connect"
            busy: root.device ? root.device.busy : false
            enabled: root.device ? root.device.enabled : false
            onClicked: root.connect()
        }
    }
}
