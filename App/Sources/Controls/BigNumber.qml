import QtQuick
import Tavrix.UI

// A big figure with its unit beside it, on one baseline.
Item {
    id: root

    property string value
    property string unit
    property real size: 28

    implicitWidth: valueText.implicitWidth + 3 + unitText.implicitWidth
    implicitHeight: valueText.implicitHeight

    PlainText {
        id: valueText
        text: root.value
        font.pixelSize: Math.round(root.size)
        font.bold: true
    }

    PlainText {
        id: unitText
        x: valueText.implicitWidth + 3
        anchors.baseline: valueText.baseline
        text: root.unit
        font.pixelSize: Math.round(0.5 * root.size)
        font.weight: Font.DemiBold
        color: Theme.secondary
    }
}
