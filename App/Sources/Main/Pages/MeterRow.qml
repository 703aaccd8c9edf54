import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// A label, a thin bar filled to `fraction` (clamped for drawing, at least a 3-point stub) and the value.
RowLayout {
    id: root

    property string label
    property real fraction: 0
    property string value
    property color color: Theme.primary
    property string help

    spacing: 12

    Item {
        Layout.preferredWidth: 120
        Layout.alignment: Qt.AlignVCenter
        implicitHeight: labelRow.implicitHeight

        Row {
            id: labelRow
            spacing: 5
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 120 - (tip.visible ? 19 : 0))
                text: root.label
                elide: Text.ElideRight
                font.pixelSize: Math.round(12.5)
                color: Theme.secondary
            }
            InfoTip {
                id: tip
                anchors.verticalCenter: parent.verticalCenter
                visible: root.help.length > 0
                text: root.help
            }
        }
    }

    Item {
        id: bar
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        implicitHeight: 5

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
        }
        Rectangle {
            height: parent.height
            radius: height / 2
            width: Layouts.meterFill(bar.width, root.fraction)
            color: root.color
        }
    }

    PlainText {
        Layout.minimumWidth: 110
        Layout.alignment: Qt.AlignVCenter
        horizontalAlignment: Text.AlignRight
        text: root.value
        font.pixelSize: Math.round(12.5)
        font.weight: Font.DemiBold
    }
}
