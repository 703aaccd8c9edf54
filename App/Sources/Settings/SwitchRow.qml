import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// A settings row whose label is a RowLabel and whose switch stands at the trailing edge. `toggled(on)`
// fires on the user's flip only, never when the row comes on screen.
RowLayout {
    id: root

    property alias title: label.title
    property alias detail: label.detail
    property alias info: label.info
    property bool checked: false
    property alias switchItem: toggle
    signal toggled(bool on)

    spacing: 10
    Layout.fillWidth: true

    RowLabel {
        id: label
        Layout.fillWidth: true
    }
    MotionSwitch {
        id: toggle
        objectName: root.objectName.length > 0 ? root.objectName + "Switch" : ""
        showsLabel: false
        checked: root.checked
        enabled: root.enabled
        Accessible.name: root.title
        Layout.alignment: Qt.AlignVCenter
        onToggled: {
            root.toggled(checked);
            // Show what the owner holds now (a refused request leaves it as it was).
            checked = Qt.binding(() => root.checked);
        }
    }
}
