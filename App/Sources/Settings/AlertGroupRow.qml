import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// One group of alerts: a header with its count and a switch for the whole group, and, while open, a switch
// per alert.
ColumnLayout {
    id: root

    property var group: ({})
    property bool open: false
    signal setKinds(var kinds, bool on)

    spacing: 0
    clip: true
    Layout.fillWidth: true

    Item {
        objectName: "groupHeader_" + root.group.id
        Layout.fillWidth: true
        implicitHeight: header.implicitHeight
        Accessible.role: Accessible.Button
        Accessible.name: root.group.title
        Accessible.description: root.open ? "Hides its alerts" : "Shows its alerts"

        MouseArea {
            anchors.fill: parent
            onClicked: root.open = !root.open
        }

        RowLayout {
            id: header
            width: parent.width
            spacing: 10
            SymbolIcon {
                symbol: "chevron.right"
                size: 12
                color: Theme.secondary
                rotation: root.open ? 90 : 0
                Layout.preferredWidth: 12
                Behavior on rotation {
                    NumberAnimation {
                        duration: Theme.curves.micro.duration
                    }
                }
            }
            RowLabel {
                title: root.group.title
                detail: root.group.detail
                Layout.fillWidth: true
            }
            PlainText {
                objectName: "groupCount_" + root.group.id
                text: root.group.count
                font.pixelSize: 11
                color: Theme.secondary
            }
            MotionSwitch {
                objectName: "groupSwitch_" + root.group.id
                showsLabel: false
                text: root.group.title
                Accessible.name: text
                checked: root.group.on
                onToggled: root.setKinds(root.group.kinds, checked)
            }
        }
    }

    ColumnLayout {
        visible: root.open
        spacing: 10
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.topMargin: 12
        Repeater {
            model: root.open ? root.group.items : []
            delegate: SwitchRow {
                required property var modelData
                objectName: "alertSwitch_" + modelData.kind
                title: modelData.title
                detail: modelData.detail
                checked: modelData.on
                onToggled: on => root.setKinds([modelData.kind], on)
            }
        }
    }
}
