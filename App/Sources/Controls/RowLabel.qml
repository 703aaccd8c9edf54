import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The label of a settings row: the title, an optional explanatory line under it, and an optional info
// symbol after the title whose hover help is `info`.
ColumnLayout {
    id: root

    property string title
    property string detail
    property string info

    spacing: 2

    RowLayout {
        spacing: 5
        Layout.fillWidth: true

        PlainText {
            objectName: "rowTitle"
            text: root.title
            wrapMode: Text.Wrap
            Layout.fillWidth: !infoTip.visible
        }
        InfoTip {
            id: infoTip
            objectName: "rowInfo"
            visible: root.info.length > 0
            text: root.info
        }
        Item {
            visible: infoTip.visible
            Layout.fillWidth: true
        }
    }

    PlainText {
        objectName: "rowDetail"
        visible: root.detail.length > 0
        text: root.detail
        font.pixelSize: 12
        color: Theme.secondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
