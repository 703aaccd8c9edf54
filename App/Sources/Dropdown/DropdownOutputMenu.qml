import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// A borderless picker of output devices: the label (and symbol) opens a menu of `outputs`
// ([{key, name, checked}]); `chosen(key)` reports a choice.
Item {
    id: root

    property string label
    property string symbol
    property var outputs: []
    property string help
    property real maximumWidth: 96
    property color color: Theme.secondary
    property bool showsLabel: true
    /// A first item above a divider ({key, name, checked}), or null.
    property var leading: null

    signal chosen(var key)

    implicitWidth: Math.min(content.implicitWidth, maximumWidth)
    implicitHeight: 18
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: root.help

    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.symbol !== ""
            symbol: root.symbol !== "" ? root.symbol : "speaker.wave.2"
            size: 12
            color: root.color
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.showsLabel
            width: Math.min(implicitWidth, root.maximumWidth - 30)
            text: root.label
            elide: Text.ElideRight
            font.pixelSize: 11
            color: root.color
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "\u25BE"
            font.pixelSize: 9
            color: root.color
        }
    }

    // The picker and its choices take the press for themselves, so a tile around or under them does not take
    // the tap as well.
    TapHandler {
        enabled: root.enabled
        gesturePolicy: TapHandler.WithinBounds
        onTapped: menu.open()
    }
    HoverHandler {
        id: hover
    }
    DropdownTip {
        // Not over the open menu's first choice.
        shown: hover.hovered && !menu.visible
        text: root.help
    }

    component Choice: Rectangle {
        id: choice
        property string name
        property bool marked
        property var key
        objectName: "choice:" + name
        width: 240
        height: 24
        radius: 5
        color: choiceHover.hovered ? Theme.quaternary : "transparent"
        Row {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "checkmark"
                size: 12
                opacity: choice.marked ? 1 : 0
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: choice.name
                elide: Text.ElideRight
                width: Math.min(implicitWidth, 200)
                font.pixelSize: 12
            }
        }
        HoverHandler {
            id: choiceHover
        }
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
            onTapped: {
                menu.close()
                root.chosen(choice.key)
            }
        }
    }

    // The menu stays inside its window (a small panel's too): below the picker when it fits, else pushed up
    // into the window, and its choices scroll when the window is shorter than all of them. Escape closes the
    // menu alone.
    Popup {
        id: menu
        objectName: "outputMenu"
        y: root.height + 2
        x: root.width - width
        margins: 4
        height: Math.min(implicitHeight, root.Window.height > 8 ? root.Window.height - 8 : implicitHeight)
        padding: 4
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 8
            color: Theme.windowSurface
            border.width: 1
            border.color: Theme.cardBorder
        }
        contentItem: Flickable {
            implicitWidth: choices.implicitWidth
            implicitHeight: choices.implicitHeight
            contentWidth: choices.implicitWidth
            contentHeight: choices.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            Column {
                id: choices
                spacing: 0
                Choice {
                    visible: root.leading !== null
                    name: root.leading ? root.leading.name : ""
                    marked: root.leading ? root.leading.checked : false
                    key: root.leading ? root.leading.key : ""
                }
                Rectangle {
                    visible: root.leading !== null
                    width: 240
                    height: 1
                    color: Theme.cardBorder
                }
                Repeater {
                    model: root.outputs
                    delegate: Choice {
                        required property var modelData
                        name: modelData.name
                        marked: modelData.checked
                        key: modelData.key
                    }
                }
            }
        }
    }
}
