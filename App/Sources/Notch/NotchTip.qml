import QtQuick
import Tavrix.UI

// A help text inside the notch, drawn dark in either appearance like the rest of the notch.
HelpTip {
    textColor: "white"
    fill: NotchStyle.card
    edge: Qt.rgba(1, 1, 1, 0.10)
}
