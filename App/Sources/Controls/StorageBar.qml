import QtQuick
import Tavrix.UI

// How full a volume is: "N% used" over a thin capsule, both sitting at the bottom of the space given.
// `used` is the fraction in use, or null when the volume gave no figures.
Item {
    id: root

    property var used: null
    property color color: Theme.primary

    implicitWidth: 120
    implicitHeight: label.implicitHeight + 3 + bar.height
    Accessible.ignored: true

    PlainText {
        id: label
        anchors.left: parent.left
        anchors.bottom: bar.top
        anchors.bottomMargin: 3
        text: StorageBarFigures.label(root.used)
        font.pixelSize: 11
        color: Theme.secondary
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 6
        radius: 3
        color: Theme.quaternary

        Rectangle {
            width: parent.width * StorageBarFigures.fill(root.used)
            height: parent.height
            radius: 3
            color: root.color
        }
    }
}
