import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// A help text shown after the pointer rests on the holder's parent, as plain text in a small bordered box.
//
// A tool tip is a popup with items of its own, and rows that come and go every few seconds each carry some
// whose text is never asked for; so the popup is made the first time its parent is hovered, and kept. The
// holder has no size, so a row or column it sits in leaves it out; the popup belongs to the holder's parent.
Item {
    id: holder

    property bool shown: false
    property string text
    property color textColor: Theme.primary
    property color fill: Theme.windowSurface
    property color edge: Theme.cardBorder

    width: 0
    height: 0

    Loader {
        id: loader
        active: false
        sourceComponent: ToolTip {
            id: tip
            parent: holder.parent
            text: holder.text
            delay: 600
            visible: holder.shown && text !== ""
            contentItem: PlainText {
                text: tip.text
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: holder.textColor
            }
            background: Rectangle {
                radius: 5
                color: holder.fill
                border.width: 1
                border.color: holder.edge
            }
        }
    }
    onShownChanged: if (shown) loader.active = true
    Component.onCompleted: if (shown) loader.active = true
}
