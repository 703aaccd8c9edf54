import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// Labelled figures in rows of `columns` cells; cells of one column line up, the last row may be short.
// Given less width than its figures need, a cell shrinks its text to three quarters, then truncates it (a figure
// that names its app cuts the name, never the figure).
GridLayout {
    id: root

    property var stats: []

    columns: 2
    columnSpacing: 14
    rowSpacing: 6

    // Counted, not keyed by the array: a new array of as many figures each turn keeps its cells, so the
    // layout never meets a cell that was replaced while it was being arranged.
    Repeater {
        model: root.stats.length

        Item {
            id: cell
            required property int index
            readonly property var modelData: root.stats[index] || ({})
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            Layout.fillWidth: true
            // Short figures keep their width; a wide one (it names an app) gives way when space runs out.
            Layout.minimumWidth: modelData.wide ? 36 : Layout.preferredWidth
            Layout.preferredWidth: Math.max(label.implicitWidth, value.implicitWidth)
            Layout.maximumWidth: Layout.preferredWidth
            implicitHeight: label.implicitHeight + 1 + value.implicitHeight

            PlainText {
                id: label
                width: cell.width
                text: modelData.label
                font.pixelSize: 11
                color: Theme.secondary
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(11 * 0.75)
                elide: Text.ElideRight
            }
            FigureText {
                id: value
                y: label.height + 1
                width: cell.width
                text: modelData.value
                name: modelData.name || ""
                figure: modelData.figure || ""
                pixelSize: 14
                weight: Font.DemiBold
                color: modelData.tint ? (Theme.dark ? modelData.tint.dark : modelData.tint.light) : Theme.primary
                minimumPixelSize: Math.round(14 * 0.75)
            }
        }
    }
}
