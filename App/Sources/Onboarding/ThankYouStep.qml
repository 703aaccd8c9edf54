import QtQuick
import Tavrix.UI

// The last page: the mark draws itself while sparks burst out, then the thanks, the summary of the
// choices and the ways into the app fade in.
Item {
    id: root

    property string summary
    property var model: null
    property bool drawn: false
    property bool burst: false
    property bool shown: false

    Component.onCompleted: {
        if (Theme.reduceMotion) {
            drawn = true;
            burst = true;
            shown = true;
            return;
        }
        celebration.start();
    }

    ParallelAnimation {
        id: celebration
        PropertyAction { target: root; property: "drawn"; value: true }
        SequentialAnimation {
            PauseAnimation { duration: Theme.reduceMotion ? 0 : 550 }
            PropertyAction { target: root; property: "burst"; value: true }
        }
        SequentialAnimation {
            PauseAnimation { duration: Theme.reduceMotion ? 0 : 600 }
            PropertyAction { target: root; property: "shown"; value: true }
        }
    }

    Column {
        y: 14
        width: parent.width
        spacing: 18

        Item {
            id: stage
            width: parent.width
            height: 140

            Repeater {
                model: root.model ? root.model.sparks : []
                delegate: Rectangle {
                    required property var modelData
                    x: stage.width / 2 - width / 2 + (root.burst ? modelData.dx : 0)
                    y: stage.height / 2 - height / 2 + (root.burst ? modelData.dy : 0)
                    width: modelData.width
                    height: modelData.height
                    radius: 2
                    rotation: root.burst ? modelData.turn : 0
                    color: SetupPalette.color("spark" + modelData.color, Theme.dark)
                    opacity: root.burst ? 0 : (root.drawn ? 1 : 0)
                    visible: !Theme.reduceMotion

                    Behavior on x { NumberAnimation { duration: Theme.reduceMotion ? 0 : 1200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.15, 0.7, 0.3, 1.0, 1, 1] } }
                    Behavior on y { NumberAnimation { duration: Theme.reduceMotion ? 0 : 1200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.15, 0.7, 0.3, 1.0, 1, 1] } }
                    Behavior on rotation { NumberAnimation { duration: Theme.reduceMotion ? 0 : 1200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.15, 0.7, 0.3, 1.0, 1, 1] } }
                    Behavior on opacity { NumberAnimation { duration: root.burst ? 1200 : 500 } }
                }
            }

            Rectangle {
                id: tile
                anchors.centerIn: parent
                width: 112
                height: 112
                radius: 26
                color: Qt.rgba(23 / 255, 24 / 255, 28 / 255, 1)
                scale: root.drawn ? 1 : 0.7
                opacity: root.drawn ? 1 : 0
                clip: true

                Behavior on scale { NumberAnimation { duration: Theme.reduceMotion ? 0 : 500; easing.type: Easing.OutCubic } }
                Behavior on opacity { NumberAnimation { duration: Theme.reduceMotion ? 0 : 500; easing.type: Easing.OutCubic } }

                WaveShape {
                    anchors.fill: parent
                    color: Qt.rgba(76 / 255, 141 / 255, 1, 1)
                    lineWidth: 8.064
                    trim: root.drawn ? 1 : 0
                    Behavior on trim { NumberAnimation { duration: Theme.reduceMotion ? 0 : 500; easing.type: Easing.OutCubic } }
                }
            }
        }

        Column {
            width: parent.width
            spacing: 8
            opacity: root.shown ? 1 : 0
            transform: Translate { y: root.shown ? 0 : 8; Behavior on y { NumberAnimation { duration: Theme.reduceMotion ? 0 : 600 } } }
            Behavior on opacity { NumberAnimation { duration: Theme.reduceMotion ? 0 : 600 } }

            PlainText {
                width: parent.width
                text: "Thank you for choosing Tavrix"
                font.pixelSize: 26
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }
            PlainText {
                width: parent.width
                text: "You’re all set. Your computer, in plain sight."
                font.pixelSize: 14
                color: Theme.secondary
                horizontalAlignment: Text.AlignHCenter
            }
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: summaryText.implicitWidth + 28
            height: 28
            radius: 14
            color: Theme.quaternary
            opacity: root.shown ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.reduceMotion ? 0 : 600 } }

            PlainText {
                id: summaryText
                objectName: "summary"
                anchors.centerIn: parent
                text: root.summary
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }

        Card {
            objectName: "ways"
            width: parent.width
            // As tall as the longest way needs: a value wraps rather than being cut.
            height: Math.max(62, waysRow.implicitHeight)
            radius: 14
            opacity: root.shown ? 1 : 0
            transform: Translate { y: root.shown ? 0 : 8; Behavior on y { NumberAnimation { duration: Theme.reduceMotion ? 0 : 600 } } }
            Behavior on opacity { NumberAnimation { duration: Theme.reduceMotion ? 0 : 600 } }

            Row {
                id: waysRow
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter

                Repeater {
                    model: root.model ? root.model.ways : []
                    delegate: Item {
                        required property var modelData
                        required property int index
                        width: waysRow.width / Math.max(1, root.model.ways.length)
                        height: way.implicitHeight + 20

                        Rectangle {
                            visible: parent.index > 0
                            width: 1
                            y: 10
                            height: waysRow.height - 20
                            color: Theme.cardBorder
                        }
                        Column {
                            id: way
                            x: 16
                            y: 10
                            width: parent.width - 32
                            spacing: 3
                            PlainText {
                                text: modelData.label
                                font.pixelSize: 12
                                color: Theme.secondary
                            }
                            PlainText {
                                objectName: "wayValue"
                                width: parent.width
                                text: modelData.value
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }

        PlainText {
            objectName: "donation"
            visible: root.model !== null && root.model.showsDonation
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tavrix is free. If it helps you, a donation keeps it going."
            font.pixelSize: Math.round(12.5)
            color: Theme.dark ? "#0A84FF" : "#007AFF"
            opacity: root.shown ? (donationArea.pressed ? 0.6 : 1) : 0
            Accessible.role: Accessible.Link
            Accessible.name: text
            Behavior on opacity { NumberAnimation { duration: Theme.reduceMotion ? 0 : 600 } }
            MouseArea {
                id: donationArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.model.openDonation()
            }
        }
    }
}
