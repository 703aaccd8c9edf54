import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// A help text shown after the pointer rests on the parent, always as plain text.
ToolTip {
    id: tip

    property bool shown: false

    visible: shown && text !== ""
    delay: 600
    contentItem: PlainText {
        text: tip.text
        wrapMode: Text.Wrap
        font.pixelSize: 11
    }
    background: Rectangle {
        radius: 5
        color: Theme.windowSurface
        border.width: 1
        border.color: Theme.cardBorder
    }
}
