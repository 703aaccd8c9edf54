import QtQuick
import Tavrix.UI

// Every text of the app: always plain text, so names from outside (apps, processes, devices) are never
// read as markup.
Text {
    textFormat: Text.PlainText
    color: Theme.primary
    font.pixelSize: 13
    renderType: Text.QtRendering
}
