import QtQuick
import Tavrix.UI

// A tile that opens a page of the panel when tapped, with its help text and a press action.
Item {
    id: root

    property string page
    property string title
    property string help
    default property alias content: holder.data

    signal open(string page)

    objectName: "tile:" + page
    implicitHeight: holder.childrenRect.height
    Accessible.role: Accessible.Button
    Accessible.name: "Open " + title
    Accessible.onPressAction: root.open(root.page)

    Item {
        id: holder
        width: root.width
        height: root.height
    }
    TapHandler {
        onTapped: root.open(root.page)
    }
    HoverHandler {
        id: hover
    }
    DropdownTip {
        shown: hover.hovered
        text: root.help
        width: 260
    }
}
