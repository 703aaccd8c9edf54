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

    ScreenTopBackground {
        anchors.fill: parent
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
