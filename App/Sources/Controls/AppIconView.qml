import QtQuick
import Tavrix.UI

// An app's icon from the icon cache; the system and command-line tools show a symbol on a tile instead.
// `app` holds the row's bundlePath and iconSymbol.
Item {
    id: root

    property var app: ({})
    property real size: 20
    /// The placeholder's tile and symbol; views that are always dark (the notch) give their own.
    property color tileColor: Theme.quaternary
    property color symbolColor: Theme.secondary

    readonly property string bundlePath: app && app.bundlePath ? app.bundlePath : ""

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        visible: root.bundlePath !== ""
        source: root.bundlePath !== "" ? "image://appicon/" + encodeURIComponent(root.bundlePath) : ""
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    Rectangle {
        anchors.fill: parent
        visible: root.bundlePath === ""
        radius: 0.25 * root.size
        color: root.tileColor

        SymbolIcon {
            anchors.centerIn: parent
            symbol: root.bundlePath === "" && root.app ? root.app.iconSymbol || "" : ""
            size: 0.5 * root.size
            color: root.symbolColor
        }
    }
}
