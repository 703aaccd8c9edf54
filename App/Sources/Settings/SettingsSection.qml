import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// One grouped section of a settings form: an optional header, the rows on a card, an optional footer.
ColumnLayout {
    id: root

    property string header
    property string footer
    /// Whether a new footer text cross-fades in.
    property bool fadesFooter: false
    default property alias rows: column.data

    spacing: 6
    Layout.fillWidth: true

    PlainText {
        visible: root.header.length > 0
        text: root.header
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.secondary
        Layout.leftMargin: 10
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 20
        radius: 10
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.cardBorder

        ColumnLayout {
            id: column
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 12
        }
    }

    PlainText {
        id: footerText
        visible: root.footer.length > 0
        text: root.footer
        Behavior on text {
            enabled: root.fadesFooter && !Theme.reduceMotion
            SequentialAnimation {
                NumberAnimation {
                    target: footerText
                    property: "opacity"
                    to: 0
                    duration: Theme.curves.micro.duration / 2
                }
                PropertyAction {}
                NumberAnimation {
                    target: footerText
                    property: "opacity"
                    to: 1
                    duration: Theme.curves.micro.duration / 2
                }
            }
        }
        font.pixelSize: 11
        color: Theme.secondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
    }
}
