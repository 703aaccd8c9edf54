import QtQuick
import Tavrix.UI

// A dark picture of the top of a screen, with its menu-bar strip, for the set-up pages' live previews. It
// keeps its dark look in the light appearance.
Item {
    id: root

    default property alias content: holder.data

    implicitHeight: 58
    clip: true
    Accessible.role: Accessible.Graphic

    Rectangle {
        id: shape
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(18 / 255, 23 / 255, 34 / 255, 1)
        clip: true

        Rectangle {
            // The violet glow below the lower left.
            x: 0.2 * root.width - 320
            y: 1.4 * root.height - 320
            width: 640
            height: 640
            radius: 320
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.5; color: Qt.rgba(59 / 255, 42 / 255, 74 / 255, 0.55) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }

        Rectangle {
            // The blue glow at the top right.
            x: 0.9 * root.width - 280
            y: -280
            width: 560
            height: 560
            radius: 280
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.5; color: Qt.rgba(31 / 255, 58 / 255, 90 / 255, 0.6) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }

        Rectangle {
            width: parent.width
            height: 32
            color: Qt.rgba(0, 0, 0, 0.28)
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
}
