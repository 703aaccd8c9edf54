import QtQuick
import Tavrix.UI

// A status word on a capsule coloured by its tone ("good", "warning" or "neutral").
Rectangle {
    id: root

    property string text
    property string tone: "neutral"
    property bool large: false

    readonly property var names: Layouts.pillColors(tone)

    implicitWidth: label.implicitWidth + 2 * (large ? 11 : 8)
    implicitHeight: label.implicitHeight + 2 * (large ? 4 : 2)
    radius: height / 2
    color: Theme.colors[names.background]

    PlainText {
        id: label
        anchors.centerIn: parent
        text: root.text
        font.pixelSize: Math.round(root.large ? 12.5 : 11)
        font.weight: root.large ? Font.DemiBold : Font.Medium
        color: Theme.colors[root.names.foreground]
    }
}
