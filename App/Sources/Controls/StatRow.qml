import QtQuick
import Tavrix.UI

// Labelled figures side by side when they fit the width, otherwise in rows of three whose columns line up.
// Cells have fixed widths (a wide figure's is larger); each text keeps to one line and shrinks to no less than
// 0.85 of its size before it is cut.
Item {
    id: root

    property var stats: []

    readonly property var arrangement: Layouts.statRow(stats, width)
    implicitWidth: Layouts.statRowWidth(stats)
    implicitHeight: rows.implicitHeight

    Column {
        id: rows
        spacing: 12

        Repeater {
            model: root.arrangement.rows

            Row {
                spacing: 12

                Repeater {
                    model: modelData

                    Item {
                        id: statCell
                        readonly property var stat: modelData >= 0 ? root.stats[modelData] : null
                        width: stat && stat.wide ? 268 : 128
                        height: stat ? cell.implicitHeight : 1

                        Column {
                            id: cell
                            visible: statCell.stat !== null
                            width: statCell.width
                            spacing: 3

                            Row {
                                spacing: 5
                                SymbolIcon {
                                    width: 13
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: statCell.stat ? statCell.stat.symbol : ""
                                    size: 10.5
                                    color: Theme.secondary
                                }
                                PlainText {
                                    width: cell.width - 18
                                    text: statCell.stat ? statCell.stat.label : ""
                                    font.pixelSize: Math.round(12.5)
                                    color: Theme.secondary
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: Math.ceil(font.pixelSize * 0.85)
                                    elide: Text.ElideRight
                                }
                            }
                            FigureText {
                                x: 18
                                width: cell.width - 18
                                text: statCell.stat ? statCell.stat.value : ""
                                name: statCell.stat && statCell.stat.name ? statCell.stat.name : ""
                                figure: statCell.stat && statCell.stat.figure ? statCell.stat.figure : ""
                                pixelSize: 17
                                weight: Font.DemiBold
                                color: statCell.stat && statCell.stat.tint
                                       ? (Theme.dark ? statCell.stat.tint.dark : statCell.stat.tint.light)
                                       : Theme.primary
                                minimumPixelSize: Math.ceil(pixelSize * 0.85)
                            }
                        }
                    }
                }
            }
        }
    }
}
