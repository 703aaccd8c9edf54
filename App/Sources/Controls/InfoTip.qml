import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// An information symbol that shows its explanation while the pointer rests on it.
Item {
    id: root

    property string text
    property bool shown: false

    implicitWidth: 14
    implicitHeight: 14
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    SymbolIcon {
        anchors.centerIn: parent
        symbol: "info.circle"
        size: 10.5
        color: Theme.tertiary
    }

    HoverHandler {
        onHoveredChanged: root.shown = hovered
    }

    Popup {
        visible: root.shown
        y: root.height + 4
        x: (root.width - width) / 2
        // A 230-point frame of text with 10 points around it.
        width: 250
        padding: 10
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            radius: 8
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.cardBorder
        }
        contentItem: PlainText {
            text: root.text
            width: 230
            wrapMode: Text.Wrap
            font.pixelSize: 12
            horizontalAlignment: Text.AlignLeft
        }
    }
}
