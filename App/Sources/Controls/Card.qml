import QtQuick
import Tavrix.UI

// The background every card wears: the card surface with a 1-point hairline inside its edge.
Rectangle {
    radius: 16
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.cardBorder
}
