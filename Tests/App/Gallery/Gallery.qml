import QtQuick
import Tavrix.UI

Rectangle {
    width: 200
    height: 100
    color: Theme.windowSurface
}
