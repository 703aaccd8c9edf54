import QtQuick
import Tavrix.UI

// The sound tray item's panel: the compact sound panel and a button that opens the Sound page of the
// main window. While hidden it follows nothing.
Item {
    id: root

    property Monitor monitor
    property QtObject router
    property QtObject windows: null

    readonly property bool shown: Window.window !== null && Window.window.visible

    width: 340
    implicitWidth: 340
    implicitHeight: column.implicitHeight + 24

    DropdownModel {
        id: panelModel
        monitor: root.monitor
        windows: root.windows
        active: root.shown
    }
    CompactSoundModel {
        id: soundModel
        monitor: root.monitor
        router: root.router
        active: root.shown
    }
    onShownChanged: {
        if (root.router) {
            if (shown) root.router.pageAppeared()
            else root.router.visible = false
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: panelModel.solid ? Theme.windowSurface
                              : Qt.rgba(Theme.windowSurface.r, Theme.windowSurface.g, Theme.windowSurface.b, 0.94)
        border.width: 1
        border.color: Theme.cardBorder
    }

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10

        CompactSoundPanel {
            width: parent.width
            sound: soundModel
            showsTitle: true
        }
        PillButton {
            objectName: "openSound"
            width: parent.width
            implicitHeight: 28
            text: "Open Sound in Tavrix"
            onClicked: panelModel.openMain("sound")
        }
    }
}
