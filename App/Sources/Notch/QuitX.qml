import QtQuick
import Tavrix.UI

// The small round quit control of a notch app row: an "xmark" on a circle, black on white while hovered.
Item {
    id: root

    property string name
    signal clicked()

    readonly property bool hovering: area.containsMouse

    objectName: "quitX"
    width: 18
    height: 18
    Accessible.role: Accessible.Button
    Accessible.name: "Quit " + name
    Accessible.onPressAction: if (enabled) clicked()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.hovering ? "white" : NotchStyle.track
    }
    SymbolIcon {
        anchors.centerIn: parent
        symbol: "xmark"
        size: 8
        color: root.hovering ? "black" : NotchStyle.muted
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
    NotchTip {
        objectName: "quitXTip"
        shown: root.hovering
        text: "Quit " + root.name
    }
}
