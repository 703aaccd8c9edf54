import QtQuick
import Tavrix.UI

// The question before quitting an app, inside a notch row: "Quit <name>?", Cancel (also Escape) and a
// destructive Quit. Drawn dark, like everything in the notch.
Item {
    id: root

    property string name
    signal cancel()
    signal quit()

    implicitHeight: 22
    Accessible.role: Accessible.Grouping
    Accessible.name: "Quit " + name + "?"

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.visible
        onActivated: root.cancel()
    }

    PlainText {
        anchors.left: parent.left
        anchors.right: buttons.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: "Quit " + root.name + "?"
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: "white"
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        NotchButton { objectName: "quitCancel"; text: "Cancel"; height: 22; onClicked: root.cancel() }
        NotchButton { objectName: "quitConfirm"; text: "Quit"; destructive: true; height: 22; onClicked: root.quit() }
    }
}
