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

    property int cellsMade: 0

    // What a cell shows before it has a figure, and once its figure is gone.
    readonly property var blank: ({label: "", value: "", wide: false, name: "", figure: "", symbol: ""})

    // The narrowest width at which every figure still reads in `columnCount` columns: a short figure shrunk as
    // far as its text may, one that names its app with its figure and a few letters of the name.
    function readableWidth(columnCount) {
        const widths = [];
        void cellsMade; // read again as cells come and go
        for (let i = 0; i < cells.count; ++i) {
            const cell = cells.itemAt(i);
            if (!cell) continue;
            const column = i % columnCount;
            widths[column] = Math.max(widths[column] || 0, cell.readableWidth);
        }
        let total = 0;
        for (const w of widths) total += w || 0;
        return total + columnSpacing * Math.max(0, widths.length - 1);
    }

    // A new array comes each turn, most of its figures as they were: a cell takes its entry only when that
    // changed, so the bindings of the cells that stayed are not evaluated again.
    onStatsChanged: {
        for (let i = 0; i < cells.count; ++i) {
            const cell = cells.itemAt(i);
            if (cell) cell.take(stats[i]);
        }
    }

    // Counted, not keyed by the array: a new array of as many figures each turn keeps its cells, so the
    // layout never meets a cell that was replaced while it was being arranged.
    Repeater {
        id: cells
        model: root.stats.length
        onItemAdded: root.cellsMade += 1
        onItemRemoved: root.cellsMade += 1

        Item {
            id: cell
            required property int index
            property var modelData: root.blank
            Component.onCompleted: take(root.stats[index])

            function take(entry) {
                const next = entry || root.blank;
                if (!Layouts.sameEntry(next, modelData)) modelData = next;
            }
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            Layout.fillWidth: true
            // A figure that names its app: its name may be cut (after shrinking), its figure never is.
            readonly property bool named: !!(modelData.name && modelData.figure)
            // Other figures shrink their text (to about three quarters at most) before anything is cut; one
            // that names an app gives way first when space runs out.
            Layout.minimumWidth: named ? 36 : Math.ceil(Math.max(smallestLabel.advanceWidth, smallestValue.advanceWidth))
            readonly property real readableWidth: named ? Math.min(Layout.preferredWidth, 96) : Layout.minimumWidth
            Layout.preferredWidth: Math.max(label.implicitWidth, value.implicitWidth)
            Layout.maximumWidth: Layout.preferredWidth
            implicitHeight: label.implicitHeight + 1 + value.implicitHeight

            // The texts at the smallest size they may take: the narrowest the cell gets without cutting them.
            TextMetrics {
                id: smallestLabel
                font.pixelSize: label.minimumPixelSize
                text: cell.named ? "" : label.text
            }
            TextMetrics {
                id: smallestValue
                font.pixelSize: value.minimumPixelSize
                font.weight: value.weight
                text: cell.named ? "" : value.text
            }

            PlainText {
                id: label
                width: cell.width
                text: modelData.label
                font.pixelSize: 11
                color: Theme.secondary
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.ceil(font.pixelSize * 0.75)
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
                minimumPixelSize: Math.ceil(pixelSize * 0.75)
            }
        }
    }
}
