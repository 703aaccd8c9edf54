import QtQuick
import Tavrix.UI

// The head of a section page's hero card: the section's chip and title, and its status pill when it has one.
// Anchored rather than laid out: a pill that first shows while the card is still hidden (a page opened before
// the first sample) is placed all the same.
Item {
    id: header

    /// The section shown: its chip is named "icon-" followed by it, for the card's growth from the Overview.
    property string section
    property string symbol
    property string title
    property color accent: Theme.primary
    property bool hasStatus: false
    property string statusText
    property string statusTone

    implicitHeight: Math.max(heroChip.implicitHeight, heroTitle.implicitHeight, heroPill.implicitHeight)
    IconChip {
        objectName: "icon-" + header.section
        id: heroChip
        anchors.verticalCenter: parent.verticalCenter
        symbol: header.symbol
        size: 28
        color: header.accent
    }
    PlainText {
        id: heroTitle
        objectName: "heroTitle"
        anchors.left: heroChip.right
        anchors.leftMargin: 10
        anchors.right: heroPill.visible ? heroPill.left : parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        font.pixelSize: 20
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
    StatusPill {
        id: heroPill
        objectName: "heroPill"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: header.hasStatus
        text: header.statusText
        tone: header.statusTone || "neutral"
        large: true
    }
}
