import QtQuick
import Tavrix.UI

// The frame of a first-run page: its mark, its title and subtitle, then its content, centred in a column.
Item {
    id: root

    property string title
    property string subtitle
    property Component mark: null
    default property alias content: contentColumn.data

    implicitHeight: column.implicitHeight + 22

    Column {
        id: column
        y: 22
        width: root.width
        spacing: 20

        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            active: root.mark !== null
            visible: active
            sourceComponent: root.mark
        }

        StepTitle {
            width: parent.width
            title: root.title
            subtitle: root.subtitle
        }

        Column {
            id: contentColumn
            width: parent.width
            spacing: 10
        }
    }
}
