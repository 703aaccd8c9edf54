import QtQuick
import Tavrix.UI

// The page's diagnosis in a card of its own: a coloured dot, then the headline and its explanation as one
// wrapping paragraph.
Card {
    id: root

    property string headline
    property string detail
    property color color: Theme.primary

    implicitHeight: Math.max(paragraph.implicitHeight, 7) + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: paragraph.plainText

    Rectangle {
        id: dot
        x: 16
        // The dot's bottom sits one point below the first baseline.
        y: 12 + paragraph.firstBaseline + 1 - height
        width: 7
        height: 7
        radius: 3.5
        color: root.color
    }

    InsightText {
        id: paragraph
        x: dot.x + dot.width + 10
        y: 12
        width: root.width - x - 16
        height: implicitHeight
        headline: root.headline
        detail: root.detail
        pixelSize: Math.round(12.5)
        color: Theme.primary
        detailColor: Theme.secondary
    }
}
