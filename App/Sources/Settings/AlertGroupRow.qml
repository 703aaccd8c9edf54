import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// One group of alerts: a header with its count and a switch for the whole group, and, while open, a switch
// per alert.
ColumnLayout {
    id: root

    property var group: ({})
    property bool open: false
    // 0 closed … 1 open: the alerts fade in from the top edge and fade out towards it.
    property real shown: open ? 1 : 0
    Behavior on shown {
        enabled: !Theme.reduceMotion
        NumberAnimation {
            duration: Theme.curves.navigation.duration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.curves.navigation.curve
        }
    }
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
                    enabled: !Theme.reduceMotion
                    NumberAnimation {
                        duration: Theme.curves.navigation.duration
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: Theme.curves.navigation.curve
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
                id: countText
                text: root.group.count
                font.pixelSize: 11
                color: Theme.secondary
                // A new count rolls in: the old one slips up and out, the new one rises into place.
                transform: Translate {
                    id: roll
                }
                Behavior on text {
                    enabled: !Theme.reduceMotion
                    SequentialAnimation {
                        ParallelAnimation {
                            NumberAnimation { target: countText; property: "opacity"; to: 0; duration: Theme.curves.micro.duration / 2 }
                            NumberAnimation { target: roll; property: "y"; to: -4; duration: Theme.curves.micro.duration / 2 }
                        }
                        PropertyAction {}
                        PropertyAction { target: roll; property: "y"; value: 4 }
                        ParallelAnimation {
                            NumberAnimation { target: countText; property: "opacity"; to: 1; duration: Theme.curves.micro.duration / 2 }
                            NumberAnimation { target: roll; property: "y"; to: 0; duration: Theme.curves.micro.duration / 2 }
                        }
                    }
                }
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
        visible: root.shown > 0
        opacity: root.shown
        spacing: 10
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.topMargin: 12 * root.shown
        Layout.preferredHeight: implicitHeight * root.shown
        transform: Translate {
            y: (root.shown - 1) * 12
        }
        Repeater {
            // Rows keyed by kind: a flipped switch keeps its row, whose roles change in place.
            model: AlertGroupItems {
                items: root.group.items || []
            }
            delegate: SwitchRow {
                objectName: "alertSwitch_" + model.kind
                title: model.title
                detail: model.detail
                checked: model.on
                onToggled: on => root.setKinds([model.kind], on)
            }
        }
    }
}
