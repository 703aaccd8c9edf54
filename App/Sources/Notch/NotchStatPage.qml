import QtQuick
import Tavrix.UI

// One figure's page: "‹ Home", the figure with its bar and scale, and the apps that use the most of it.
Item {
    id: root

    property string stat: "cpu"
    property var monitor: null
    property var actions: null
    property string armed: ""
    signal back()

    NotchPageModel { id: page; stat: root.stat; monitor: root.monitor }

    Column {
        width: parent.width
        spacing: 10

        PlainText {
            id: backRow
            objectName: "statBack"
            signal clicked()
            onClicked: root.back()
            Accessible.role: Accessible.Button
            Accessible.name: "Home"
            Accessible.onPressAction: clicked()
            text: "‹ Home"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: backArea.containsMouse ? "white" : NotchStyle.muted
            MouseArea { id: backArea; anchors.fill: parent; anchors.margins: -4; hoverEnabled: true; onClicked: backRow.clicked() }
        }

        Row {
            spacing: 4
            PlainText { id: big; text: page.value; font.pixelSize: 30; font.bold: true; color: "white" }
            PlainText { anchors.baseline: big.baseline; text: page.unit; font.pixelSize: 13; color: NotchStyle.muted }
            PlainText { anchors.baseline: big.baseline; text: "  " + page.title; font.pixelSize: 13; color: NotchStyle.muted }
        }

        Item {
            width: parent.width
            height: 16
            NotchBar {
                width: parent.width - scale.implicitWidth - 8
                height: 6
                anchors.verticalCenter: parent.verticalCenter
                fraction: page.fraction
                color: "white"
            }
            PlainText { id: scale; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: page.maxLabel; font.pixelSize: 11; color: NotchStyle.muted }
        }

        Rectangle {
            width: parent.width
            height: apps.implicitHeight + 24
            radius: 14
            color: NotchStyle.card
            Column {
                id: apps
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 6
                PlainText { text: "Using the most"; font.pixelSize: 11; font.weight: Font.DemiBold; color: NotchStyle.muted }
                PlainText { visible: page.apps.length === 0; text: "Nothing stands out"; font.pixelSize: 12; color: NotchStyle.muted }
                Repeater {
                    model: page.apps
                    NotchAppRow {
                        required property var modelData
                        width: apps.width
                        app: modelData
                        armed: root.armed === modelData.id
                        onArm: root.armed = modelData.id
                        onDisarm: root.armed = ""
                        onConfirm: {
                            root.armed = "";
                            if (root.actions) root.actions.quitApp(modelData.id);
                        }
                    }
                }
            }
        }
    }
}
