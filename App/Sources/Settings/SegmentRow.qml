import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// A settings row with a title at the leading edge and a choice (usually a GlassSegmented) at the trailing
// edge: put the control inside.
RowLayout {
    id: root

    property string title
    default property alias content: holder.data

    spacing: 8

    PlainText {
        text: root.title
        Layout.alignment: Qt.AlignVCenter
    }
    Item {
        Layout.fillWidth: true
    }
    Item {
        id: holder
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        Layout.alignment: Qt.AlignVCenter
    }
}
