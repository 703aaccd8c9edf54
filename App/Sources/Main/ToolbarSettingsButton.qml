import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavrix.UI

// The gear at the trailing end of the top-tab header: opens the settings window.
T.AbstractButton {
    id: root

    implicitWidth: 30
    implicitHeight: 28
    hoverEnabled: true
    Accessible.name: "Settings"
    // Qt 6.4's buttons take no press from assistive tools by themselves.
    Accessible.onPressAction: root.clicked()
    ToolTip.visible: hovered
    ToolTip.delay: 700
    ToolTip.text: "Settings (Ctrl+,)"

    onClicked: WindowRequests.openSettings()

    background: Rectangle {
        radius: 7
        color: Theme.primary
        opacity: root.hovered ? 0.08 : 0
    }
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "gearshape"
            size: 16
            color: Theme.secondary
        }
    }
}
