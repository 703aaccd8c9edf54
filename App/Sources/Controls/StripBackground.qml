import QtQuick
import Tavrix.UI

// The rounded strip behind a segmented control or a row of page tabs.
Rectangle {
    radius: height / 2
    color: Theme.colors.stripFill
    border.width: 0.5
    border.color: Theme.colors.stripOutline
}
