import QtQuick
import Tavrix.UI

// The highlight under the selected tab or segment: a capsule of `color`, translucent.
Rectangle {
    property color tint: Theme.primary

    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.22)
}
