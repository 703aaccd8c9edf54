import QtQuick
import Tavrix.UI

// The alert banner under the notch: an orange dot, the alert's title on one line and its body on up to two, "Show",
// "Quit" when the alert names an app, and a round close button.
Item {
    id: root

    property var alert: ({})
    property real topInset: 34
    property var actions: null

    readonly property bool namesApp: alert && alert.bundlePath !== undefined && alert.bundlePath !== ""

    Row {
        id: row
        x: 20
        y: root.topInset
        width: root.width - 40
        height: 52
        spacing: 12

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 9
            height: 9
            radius: 4.5
            color: "#FF9F43"
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 9 - buttons.width - 2 * row.spacing
            spacing: 1
            PlainText {
                width: parent.width
                text: root.alert.title !== undefined ? root.alert.title : ""
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
                wrapMode: Text.NoWrap
            }
            PlainText {
                width: parent.width
                text: root.alert.body !== undefined ? root.alert.body : ""
                font.pixelSize: 12
                color: NotchStyle.muted
                // A sentence a little too long for one line takes a second (the row has room for it);
                // only a longer one is cut.
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.WordWrap
            }
        }

        Row {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            NotchButton {
                objectName: "bannerShow"
                text: "Show"
                primary: !root.namesApp
                onClicked: if (root.actions) root.actions.openSection(root.alert.section)
            }
            NotchButton {
                objectName: "bannerQuit"
                visible: root.namesApp
                text: "Quit"
                primary: true
                onClicked: if (root.actions) root.actions.quit(root.alert.bundlePath)
            }
            NotchButton {
                objectName: "bannerClose"
                circle: true
                symbol: "xmark"
                accessibleName: "Close alert"
                help: "Close"
                onClicked: if (root.actions) root.actions.close()
            }
        }
    }
}
