import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// A pop-up menu of names (outputs, inputs); the names are shown as plain text on one line. It shows
// `chosenIndex`, the stored choice, whenever its names arrive: a combo box given a new model starts again at its
// first entry, so the choice is put back each time.
T.ComboBox {
    id: control

    /// The entry after which a divider line stands; none when negative.
    property int dividerAfter: -1
    /// The entry shown: the caller's stored choice (-1: none).
    property int chosenIndex: -1

    currentIndex: chosenIndex
    displayText: chosenIndex >= 0 && chosenIndex < count ? textAt(chosenIndex) : ""
    onModelChanged: currentIndex = Qt.binding(() => control.chosenIndex)
    onCountChanged: currentIndex = Qt.binding(() => control.chosenIndex)

    implicitWidth: 200
    implicitHeight: 26
    leftPadding: 10
    rightPadding: 24
    opacity: enabled ? 1 : 0.45

    contentItem: PlainText {
        text: control.displayText
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    indicator: SymbolIcon {
        x: control.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        symbol: "chevron.up.chevron.down"
        size: 11
        color: Theme.secondary
    }

    background: Rectangle {
        radius: 6
        color: Theme.cardSurface
        border.width: 1
        border.color: Theme.quaternary
    }

    delegate: T.ItemDelegate {
        id: entry
        required property var modelData
        required property int index
        readonly property bool divided: index === control.dividerAfter
        width: control.popup.width
        implicitHeight: 26 + (divided ? 9 : 0)
        bottomInset: divided ? 9 : 0
        bottomPadding: divided ? 9 : 0
        highlighted: control.highlightedIndex === index
        contentItem: PlainText {
            leftPadding: 10
            text: entry.modelData
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: entry.highlighted ? "white" : Theme.primary
        }
        background: Rectangle {
            color: entry.highlighted ? Theme.colors["metric.cpu"] : "transparent"
        }
        Rectangle {
            objectName: "divider"
            visible: entry.divided
            x: 10
            y: entry.height - 5
            width: entry.width - 20
            height: 1
            color: Theme.quaternary
        }
    }

    popup: T.Popup {
        y: control.height + 2
        width: Math.max(control.width, 220)
        implicitHeight: Math.min(list.contentHeight + 8, 300)
        padding: 4
        contentItem: ListView {
            id: list
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }
        background: Card {
            radius: 8
        }
    }
}
