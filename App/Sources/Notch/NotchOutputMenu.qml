import QtQuick
import QtQuick.Window
import Tavrix.UI

// A borderless picker of output devices inside the notch: the label (and symbol) opens a menu of `outputs`
// ([{key, name, checked}]) in a window of its own below it, so the panel's shape never clips the menu; the
// menu is dark in either appearance, like the notch. `chosen(key)` reports a choice. While the menu is
// open it is a pop-up of the app, which keeps the opened notch open.
Item {
    id: root

    property string label
    property string symbol
    property var outputs: []
    property string help
    property real maximumWidth: 96
    property color color: NotchStyle.muted
    property bool showsLabel: true
    /// A first item above a divider ({key, name, checked}), or null.
    property var leading: null
    readonly property bool menuOpen: menu.visible
    /// The menu's window, for whoever needs to find it.
    readonly property alias menuWindow: menu

    signal chosen(var key)
    signal clicked()

    implicitWidth: Math.min(content.implicitWidth, maximumWidth)
    implicitHeight: 18
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: root.help
    Accessible.onPressAction: clicked()

    onClicked: menuOpen ? closeMenu() : openMenu()
    onVisibleChanged: if (!visible) closeMenu()
    onEnabledChanged: if (!enabled) closeMenu()

    function openMenu() {
        if (!root.enabled || !root.Window.window) return;
        const below = root.mapToGlobal(root.width, root.height + 2);
        const screen = root.Window.window.screen ? root.Window.window.screen.geometry : null;
        const top = screen ? screen.y : 0;
        const left = screen ? screen.x : 0;
        const bottom = screen ? top + screen.height : below.y + menu.height;
        const right = screen ? left + screen.width : below.x;
        let y = below.y;
        // No room under the label: the menu opens above it.
        if (y + menu.height > bottom) y = root.mapToGlobal(0, -2).y - menu.height;
        menu.x = Math.max(left, Math.min(below.x - menu.width, right - menu.width));
        menu.y = Math.max(top, y);
        menu.wasActive = false;
        lostFocus.stop();
        menu.show();
        menu.requestActivate();
    }
    function closeMenu() {
        lostFocus.stop();
        menu.wasActive = false;
        if (menu.visible) menu.hide();
    }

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

    // The picker takes the press for itself, so a card under it does not take the tap as well.
    TapHandler {
        enabled: root.enabled
        gesturePolicy: TapHandler.WithinBounds
        onTapped: root.clicked()
    }
    HoverHandler {
        id: hover
    }
    NotchTip {
        shown: hover.hovered && !root.menuOpen
        text: root.help
    }

    // While the menu is open, a press anywhere else on the panel only closes it.
    MouseArea {
        parent: root.menuOpen && root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
        z: 100000
        visible: root.menuOpen
        enabled: root.menuOpen
        onPressed: root.closeMenu()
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
        color: choiceHover.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
        signal clicked()
        onClicked: {
            root.closeMenu();
            root.chosen(choice.key);
        }
        Accessible.role: Accessible.MenuItem
        Accessible.name: choice.name
        Accessible.checkable: true
        Accessible.checked: choice.marked
        Accessible.onPressAction: choice.clicked()
        Row {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "checkmark"
                size: 12
                color: "white"
                opacity: choice.marked ? 1 : 0
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: choice.name
                elide: Text.ElideRight
                width: Math.min(implicitWidth, 200)
                font.pixelSize: 12
                color: "white"
            }
        }
        HoverHandler {
            id: choiceHover
        }
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
            onTapped: choice.clicked()
        }
    }

    Window {
        id: menu
        objectName: "notchOutputMenu"
        property bool wasActive: false
        flags: Qt.Popup | Qt.FramelessWindowHint
        title: root.help
        color: NotchStyle.card
        width: list.implicitWidth + 10
        height: list.implicitHeight + 10
        visible: false
        // Another window taking the keyboard closes the menu, as a click elsewhere does. A focus change that
        // arrives late from the menu's last showing is followed by the menu taking the focus back, so the
        // menu closes only when it stays without it.
        onActiveChanged: {
            if (active) wasActive = true;
            else if (wasActive) lostFocus.restart();
        }
        Timer {
            id: lostFocus
            interval: 150
            onTriggered: if (!menu.active && menu.wasActive) root.closeMenu()
        }

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        Item {
            anchors.fill: parent
            focus: true
            Keys.onEscapePressed: root.closeMenu()
        }
        Column {
            id: list
            x: 5
            y: 5
            spacing: 0
            Choice {
                visible: root.leading !== null
                name: root.leading ? root.leading.name : ""
                marked: root.leading ? root.leading.checked : false
                key: root.leading ? root.leading.key : ""
            }
            Item {
                visible: root.leading !== null
                width: 240
                height: 9
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width - 16
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.12)
                }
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
