import QtQuick
import Tavrix.UI

// The apps using the most, each with a quit control that asks before it quits.
Rectangle {
    id: root

    property var monitor: null
    property var actions: null
    property string armed: ""

    radius: 14
    color: NotchStyle.card

    NotchPageModel { id: page; monitor: root.monitor }

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        PlainText {
            text: "Using the most"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: NotchStyle.muted
        }
        Repeater {
            model: page.usingTheMost
            NotchAppRow {
                required property var modelData
                width: parent.width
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
