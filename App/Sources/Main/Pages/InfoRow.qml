import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// A label and its value on one line.
RowLayout {
    id: root

    property string label
    property string value

    spacing: 12

    PlainText {
        text: root.label
        font.pixelSize: Math.round(12.5)
        color: Theme.secondary
    }
    Item { Layout.fillWidth: true }
    PlainText {
        Layout.maximumWidth: root.width / 2
        text: root.value
        elide: Text.ElideRight
        font.pixelSize: Math.round(12.5)
        font.weight: Font.DemiBold
    }
}
