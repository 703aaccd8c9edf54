import QtQuick
import Tavrix.UI

// The first page. Without a notch screen: the logo and the welcome; it starts no sampling and reports no
// view. With one: a live copy of the notch hanging from the window's top edge, resting with its figures and
// then opening into the panel, and two lines under it. The copy is a picture only.
Item {
    id: root

    property var monitor: null
    property bool hasNotch: false
    property var sequence: null // WelcomeSequence, on a notch screen only

    Component.onCompleted: if (hasNotch && sequence) sequence.start(Theme.reduceMotion)
    Component.onDestruction: leave()
    // Called as the page starts to fade out: it stops counting as an open view at once.
    function leave() { if (sequence) sequence.stop(); }

    StepPage {
        visible: !root.hasNotch
        width: parent.width
        title: "Welcome to Tavrix"
        subtitle: "See what’s slowing your computer, and fix it in a click."
        mark: Component {
            Item {
                implicitWidth: 92
                implicitHeight: 92 + 18

                VelnorLogo {
                    y: 18
                    size: 92
                }
            }
        }
    }

    // Pulled out of the page frame (the window's side margins and header strip) so that the black shape
    // meets the window's top edge in its middle.
    Loader {
        active: root.hasNotch && root.sequence !== null
        x: -56
        y: -30
        width: root.width + 112

        sourceComponent: Column {
            id: stack
            objectName: "welcomeNotch"
            spacing: 16

            readonly property var notch: root.sequence.notch
            readonly property real notchHeight: notch ? notch.notchSize.height : 32

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 624
                height: stack.notchHeight + 274
                enabled: false

                NotchView {
                    objectName: "notchCopy"
                    anchors.fill: parent
                    monitor: root.monitor
                    notch: stack.notch
                    settings: root.sequence.notchSettings
                }
            }

            Column {
                id: words
                objectName: "welcomeText"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                opacity: root.sequence.shown ? 1 : 0
                transform: Translate {
                    y: root.sequence.shown ? 0 : 8
                    Behavior on y { NumberAnimation { duration: Theme.reduceMotion ? 0 : root.sequence.textCurve.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.sequence.textCurve.curve } }
                }
                Behavior on opacity { NumberAnimation { duration: Theme.reduceMotion ? 0 : root.sequence.textCurve.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.sequence.textCurve.curve } }

                PlainText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Your computer’s pulse, right at your notch."
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                PlainText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 440
                    text: "Rest your pointer on the notch anytime to see what’s busy, what’s playing and what needs you."
                    font.pixelSize: 14
                    color: Theme.secondary
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
}
