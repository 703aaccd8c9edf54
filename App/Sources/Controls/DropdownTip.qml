import QtQuick
import Tavrix.UI

// A help text shown after the pointer rests on the parent, in the window's colours.
HelpTip {}
