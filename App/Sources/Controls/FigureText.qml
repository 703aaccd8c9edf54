import QtQuick
import Tavrix.UI

// A stat's value on one line, shrunk down to `minimumPixelSize` before anything is cut. A plain value is then
// cut at its end; a figure that names its app (`name` and `figure` given, `text` the two joined by " · ") cuts
// the name only: " · ", the figure and its unit always stay whole.
Item {
    id: root

    property string text
    property string name
    property string figure
    property int pixelSize: 14
    property int minimumPixelSize: pixelSize
    property int weight: Font.Normal
    property color color: Theme.primary

    readonly property bool joined: name.length > 0 && figure.length > 0
    // The joined line's size: the full size when it fits, otherwise shrunk with the width, never below the minimum.
    readonly property int fittedPixelSize: {
        if (whole.advanceWidth <= width || whole.advanceWidth <= 0)
            return pixelSize;
        return Math.max(minimumPixelSize, Math.floor(pixelSize * width / whole.advanceWidth));
    }

    implicitWidth: joined ? whole.advanceWidth : plain.implicitWidth
    implicitHeight: plain.implicitHeight

    TextMetrics {
        id: whole
        font.pixelSize: root.pixelSize
        font.weight: root.weight
        text: root.joined ? root.text : ""
    }

    PlainText {
        id: plain
        visible: !root.joined
        width: root.width
        text: root.joined ? "" : root.text
        font.pixelSize: root.pixelSize
        font.weight: root.weight
        color: root.color
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: root.minimumPixelSize
        elide: Text.ElideRight
    }

    PlainText {
        id: nameText
        objectName: "name"
        visible: root.joined
        anchors.baseline: plain.baseline
        width: Math.max(0, Math.min(implicitWidth, root.width - tail.implicitWidth))
        text: root.joined ? root.name : ""
        font.pixelSize: root.fittedPixelSize
        font.weight: root.weight
        color: root.color
        elide: Text.ElideRight
    }
    PlainText {
        id: tail
        objectName: "figure"
        visible: root.joined
        anchors.baseline: plain.baseline
        x: nameText.x + Math.min(nameText.width, nameText.contentWidth)
        text: root.joined ? " · " + root.figure : ""
        font.pixelSize: root.fittedPixelSize
        font.weight: root.weight
        color: root.color
    }
}
