import QtQuick
import Tavrix.UI

// A symbol by its name: a glyph of the icon font, or one of our own pictures, in `color`.
Item {
    id: root

    property string symbol
    property real size: 13
    property color color: Theme.primary

    readonly property var glyph: Symbols.glyph(symbol)

    implicitWidth: size
    implicitHeight: size

    PlainText {
        anchors.centerIn: parent
        visible: !root.glyph.svg
        text: root.glyph.svg ? "" : root.glyph.source
        font.family: Symbols.fontFamily
        font.pixelSize: Math.round(root.size)
        color: root.color
    }

    TintedPicture {
        anchors.fill: parent
        visible: root.glyph.svg
        source: root.glyph.svg ? root.glyph.source : ""
        color: root.color
    }
}
