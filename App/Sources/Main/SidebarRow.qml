import QtQuick
import Tavrix.UI

// One row of the main window's sidebar: the page's chip, its name and its live value. The value shows only
// while the name keeps at least 52 points beside it; the name gives up room first.
Item {
    id: root

    property string section
    property string value
    property SnapshotHandle snapshot: null

    readonly property bool showsValue: value !== ""
                                       && width >= 20 + 9 + 52 + 9 + 8 + 9 + valueText.implicitWidth

    implicitHeight: 24
    implicitWidth: 20 + 9 + title.implicitWidth + 9 + 8 + (value !== "" ? 9 + valueText.implicitWidth : 0)

    SectionModel {
        id: vocabulary
        section: root.section
    }

    IconChip {
        id: chip
        anchors.verticalCenter: parent.verticalCenter
        symbol: vocabulary.symbol
        size: 20
        color: Theme.dark ? vocabulary.color.dark : vocabulary.color.light
    }
    PlainText {
        id: title
        anchors.verticalCenter: parent.verticalCenter
        x: chip.width + 9
        width: Math.max(0, (root.showsValue ? valueText.x - 9 - 8 - 9 : root.width) - x)
        text: vocabulary.title
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    PlainText {
        id: valueText
        objectName: "sidebarValue"
        anchors.verticalCenter: parent.verticalCenter
        x: root.width - implicitWidth
        visible: root.showsValue
        text: root.value
        font.pixelSize: 12
        color: Theme.secondary
    }
}
