import QtQuick
import Tavrix.UI

// Ctrl+, in the window that holds it: opens the settings window on the pane shown last, or brings it forward.
Shortcut {
    sequence: "Ctrl+,"
    context: Qt.WindowShortcut
    onActivated: Settings.openWindow()
}
