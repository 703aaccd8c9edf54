import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// A help text shown after the pointer rests on its parent inside the notch: plain text, drawn dark in
// either appearance like the rest of the notch.
ToolTip {
    id: tip

    property bool shown: false

    visible: shown && text !== ""
    delay: 600
    contentItem: PlainText {
        text: tip.text
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: "white"
    }
    background: Rectangle {
        radius: 5
        color: NotchStyle.card
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.10)
    }
}
