import QtQuick
import Tavrix.UI

// A page's title in bold with its optional subtitle under it, centred.
Column {
    id: root

    property string title
    property string subtitle

    spacing: 7

    PlainText {
        width: root.width
        text: root.title
        font.pixelSize: 24
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        // One line: a long title gets a little smaller rather than wrapping.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 18
    }

    PlainText {
        width: root.width
        visible: root.subtitle.length > 0
        text: root.subtitle
        font.pixelSize: 14
        color: Theme.secondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
