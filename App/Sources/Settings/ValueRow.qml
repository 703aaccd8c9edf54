import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// A labelled row with a value, or a control put inside, at the trailing edge.
RowLayout {
    id: root

    property string title
    property string value
    property color valueColor: Theme.secondary
    default property alias content: holder.data

    spacing: 10
    Layout.fillWidth: true

    PlainText {
        text: root.title
        Layout.fillWidth: true
    }
    PlainText {
        visible: root.value.length > 0
        text: root.value
        color: root.valueColor
    }
    Item {
        id: holder
        visible: children.length > 0
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
