import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The question before quitting an app, in its row: "Quit <name>?", Cancel (also Escape) and Quit.
RowLayout {
    id: root

    property string name
    signal cancel
    signal quit

    spacing: 8
    Accessible.role: Accessible.Grouping
    Accessible.name: "Quit " + name + "?"

    // Cancel is the row's cancel action: Escape presses it while the question is shown.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.shown && root.visible && root.enabled
        onActivated: root.cancel()
    }

    // "Quit ", the name (shortened in the middle when it does not fit), "?" right after it, at the callout
    // size (12).
    Item {
        id: question
        Layout.fillWidth: true
        Layout.minimumWidth: 40
        Layout.preferredWidth: quitWord.implicitWidth + nameText.implicitWidth + mark.implicitWidth
        Layout.maximumWidth: Layout.preferredWidth
        implicitHeight: nameText.implicitHeight

        PlainText {
            id: quitWord
            text: "Quit "
            font.pixelSize: 12
        }
        PlainText {
            id: nameText
            x: quitWord.implicitWidth
            width: Math.max(0, question.width - quitWord.implicitWidth - mark.implicitWidth)
            text: root.name
            font.pixelSize: 12
            font.weight: Font.DemiBold
            elide: Text.ElideMiddle
        }
        PlainText {
            id: mark
            x: nameText.x + Math.min(nameText.width, nameText.contentWidth)
            text: "?"
            font.pixelSize: 12
        }
    }

    Item {
        Layout.minimumWidth: 6
        Layout.fillWidth: true
    }

    PillButton {
        text: "Cancel"
        onClicked: if (root.shown) root.cancel()
    }

    PillButton {
        text: "Quit"
        prominent: true
        tint: Theme.danger
        onClicked: if (root.shown) root.quit()
    }

    // Fades in while sliding from the trailing edge when created or shown again; fades out while sliding back
    // when `shown` turns off, and is hidden once faded. A container that removes the question turns `shown`
    // off and lets it go when `visible` turns false.
    property bool shown: true
    // Set once created, so that the first showing fades in too.
    property bool placed: false
    readonly property bool showing: shown && placed

    opacity: showing ? 1 : 0
    visible: opacity > 0
    transform: Translate {
        id: slide
        x: root.showing ? 0 : 24

        Behavior on x {
            NumberAnimation {
                duration: Theme.curves.micro.duration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curves.micro.curve
            }
        }
    }
    Behavior on opacity {
        NumberAnimation {
            duration: Theme.curves.micro.duration
        }
    }
    Component.onCompleted: placed = true
}
