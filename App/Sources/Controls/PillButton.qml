import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// A small capsule button; `prominent` fills it with `tint`.
T.Button {
    id: control

    property bool prominent: false
    property color tint: Theme.primary

    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: 22
    leftPadding: 10
    rightPadding: 10

    contentItem: PlainText {
        text: control.text
        font.pixelSize: 12
        font.weight: Font.Medium
        color: control.prominent ? "white" : Theme.primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: height / 2
        color: control.prominent ? control.tint : Theme.quaternary
        opacity: control.down ? 0.8 : 1
    }
}
