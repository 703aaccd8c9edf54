import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The Notch pane's "Show as" row: numbers or gauges beside the notch.
// Placed by hand, not by a row layout: the segments take their width a moment after the row is built,
// and a layout then left the label as tall as its narrowest wrap, pushing the control out of sight.
Item {
    id: root
    objectName: "notchStyleRow"

    /// The user picked another style.
    signal picked(string style)

    Layout.fillWidth: true
    implicitHeight: Math.max(styleLabel.implicitHeight, styleControl.implicitHeight)
    RowLabel {
        id: styleLabel
        width: parent.width - styleControl.width - 8
        anchors.verticalCenter: parent.verticalCenter
        title: "Show as"
        detail: "Download shows a tiny live graph as its gauge"
    }
    GlassSegmented {
        id: styleControl
        objectName: "notchStyle"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        tint: Theme.colors.switchOn
        options: [{value: "numbers", title: "Numbers"}, {value: "gauges", title: "Gauges"}]
        selection: Settings.notchStyle
        onSelectionChanged: if (selection !== Settings.notchStyle) root.picked(selection)
    }
}
