import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavrix.UI

// The arrow on an Overview tile that opens the tile's page. It is a button of its own: its click never
// reaches the tile.
T.AbstractButton {
    id: root

    property string title

    implicitWidth: 30
    implicitHeight: 30
    hoverEnabled: true
    Accessible.name: "Open " + title
    ToolTip.visible: hovered
    ToolTip.delay: 700
    ToolTip.text: "Open " + title

    background: Rectangle {
        radius: 8
        color: Theme.primary
        opacity: root.hovered ? 0.1 : 0
        Behavior on opacity {
            NumberAnimation { duration: Theme.curves.micro.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.curves.micro.curve }
        }
    }
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "chevron.right"
            size: 16
            color: root.hovered ? Theme.primary : Theme.tertiary
        }
    }
}
