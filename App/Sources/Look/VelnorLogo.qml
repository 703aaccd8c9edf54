import QtQuick
import Tavrix.UI

// The app logo: the mark in blue on a rounded tile, after the appearance.
LogoTile {
    property real size: 64

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    dark: Theme.dark
    Accessible.role: Accessible.Graphic
    Accessible.name: "Tavrix"
}
