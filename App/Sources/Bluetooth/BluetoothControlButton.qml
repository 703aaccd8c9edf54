import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavrix.UI

// Connect or Disconnect: a push button whose title stays (transparent) under a small spinner while busy.
T.Button {
    id: control

    property bool busy: false

    implicitWidth: title.implicitWidth + 24
    implicitHeight: 24
    enabled: !busy
    Accessible.name: text

    contentItem: Item {
        PlainText {
            id: title
            anchors.centerIn: parent
            text: control.text
            font.pixelSize: 12
            font.weight: Font.Medium
            opacity: control.busy ? 0 : (control.enabled ? 1 : 0.4)
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: control.busy
            running: control.busy
            width: 16
            height: 16
        }
    }

    background: Rectangle {
        radius: 6
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.quaternary
        opacity: control.down ? 0.7 : 1
    }
}
