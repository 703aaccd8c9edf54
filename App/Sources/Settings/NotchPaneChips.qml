import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The Home page's choices of the Notch pane: one chip per figure, in equal columns of at least 110 points that
// share the width. A tap picks or drops a figure (any 1 to 3).
Flow {
    id: chips
    Layout.fillWidth: true
    Layout.topMargin: 2
    Layout.bottomMargin: 2
    spacing: 8
    readonly property int columns: Math.max(1, Math.floor((width + spacing) / (110 + spacing)))
    readonly property real chipWidth: Math.max(110, (width - spacing * (columns - 1)) / columns)
    Repeater {
        model: NotchPaneRules.chips(Settings.notchHomeStats)
        delegate: Rectangle {
            id: chip
            required property var modelData
            objectName: "chip_" + modelData.stat
            readonly property color tint: Theme.colors["metric." + modelData.metric]
            width: chips.chipWidth
            height: 28
            radius: 14
            enabled: modelData.enabled
            opacity: enabled ? 1 : 0.45
            color: modelData.selected ? Qt.rgba(tint.r, tint.g, tint.b, 0.14)
                                      : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.05)
            Accessible.role: Accessible.Button
            Accessible.name: modelData.title
            Accessible.checked: modelData.selected
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: chip.modelData.selected ? "checkmark.circle.fill" : "circle"
                    color: chip.modelData.selected ? chip.tint : Theme.secondary
                    size: 14
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.title
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: chip.enabled
                onClicked: NotchPaneRules.tap(chip.modelData.stat)
            }
        }
    }
}
