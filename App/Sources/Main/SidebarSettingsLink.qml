import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// The "Settings" link under the sidebar: the whole width takes the click, which opens the settings window.
T.AbstractButton {
    id: root

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 18
    rightPadding: 18
    topPadding: 12
    bottomPadding: 12
    Accessible.name: "Settings"
    // Qt 6.4's buttons take no press from assistive tools by themselves.
    Accessible.onPressAction: root.clicked()

    onClicked: WindowRequests.openSettings()

    contentItem: Row {
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "gearshape"
            size: 14
            color: Theme.secondary
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Settings"
            color: Theme.secondary
        }
    }
}
