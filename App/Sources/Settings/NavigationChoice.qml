import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrix.UI

// A card that picks how the main window navigates, with a miniature of the window.
T.Button {
    id: control

    property string value
    readonly property bool selected: Settings.navigation === value

    implicitHeight: column.implicitHeight + 20
    padding: 10
    Accessible.name: text + " navigation"
    Accessible.checked: selected
    Accessible.checkable: true

    onClicked: Settings.set("navigation", value)

    background: Rectangle {
        radius: 12
        color: Theme.cardSurface
        border.width: control.selected ? 2 : 1
        border.color: control.selected ? Theme.colors.switchOn : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.1)
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 96
            radius: 7
            clip: true
            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.06)
            border.width: 1
            border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)

            Rectangle {
                id: bar
                x: 0
                y: 0
                width: control.value === "sidebar" ? 64 : parent.width
                height: control.value === "sidebar" ? parent.height : 14
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, control.value === "sidebar" ? 0.07 : 0.09)
            }
            Grid {
                id: tiles
                readonly property real areaX: control.value === "sidebar" ? bar.width : 0
                readonly property real areaY: control.value === "sidebar" ? 0 : bar.height
                readonly property real areaW: parent.width - areaX - 16
                readonly property real areaH: parent.height - areaY - 16
                x: areaX + 8
                y: areaY + 8
                columns: 3
                spacing: 5
                Repeater {
                    model: 6
                    Rectangle {
                        width: (tiles.areaW - 10) / 3
                        height: (tiles.areaH - 5) / 2
                        radius: 3
                        color: Theme.cardSurface
                    }
                }
            }
        }

        RowLayout {
            spacing: 8
            SymbolIcon {
                symbol: control.selected ? "largecircle.fill.circle" : "circle"
                color: control.selected ? Theme.colors.switchOn : Theme.secondary
                size: 14
            }
            PlainText {
                text: control.text
                font.weight: Font.DemiBold
            }
        }
    }
}
