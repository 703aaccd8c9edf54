import QtQuick
import Tavrix.UI

// The battery gauge: an outlined body filled to the charge in its level colour, a nub at its right end,
// and while plugged in a bolt and (without reduce motion) the charging sweep over the fill.
// `battery` is BatteryBarFigures.battery(snapshot).
Item {
    id: root

    property var battery: ({present: false})
    property bool reduceMotion: Theme.reduceMotion

    readonly property bool plugged: !!battery && !!battery.plugged
    // The battery is a new object every turn; its level's name rarely changes, and only then is the colour
    // looked up again.
    readonly property string level: battery && battery.level ? battery.level : "good"
    readonly property color levelColor: Theme.colors[level]
    readonly property bool sweeping: plugged && !reduceMotion

    implicitWidth: 120
    implicitHeight: 22
    height: 22
    Accessible.ignored: true

    // The fill animates only when the plugged state changes in the same update.
    property bool lastPlugged: plugged
    property bool animateFill: false
    onBatteryChanged: {
        const nowPlugged = !!battery && !!battery.plugged
        animateFill = nowPlugged !== lastPlugged
        lastPlugged = nowPlugged
    }

    Item {
        id: body
        width: root.width - 2 - nub.width
        height: root.height

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: 1.5
            border.color: Theme.secondary
        }

        Item {
            id: levelArea
            anchors.fill: parent
            anchors.margins: 3

            Rectangle {
                id: fill
                width: levelArea.width * (root.battery && root.battery.fill ? root.battery.fill : 0)
                height: levelArea.height
                radius: 3
                color: root.levelColor

                Behavior on width {
                    enabled: root.animateFill
                    NumberAnimation {
                        duration: Theme.curves.micro.duration
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: Theme.curves.micro.curve
                    }
                }
                Behavior on color {
                    enabled: root.animateFill
                    ColorAnimation {
                        duration: Theme.curves.micro.duration
                    }
                }

                ChargeFlow {
                    anchors.fill: parent
                    radius: fill.radius
                    visible: root.sweeping
                }
            }
        }

        SymbolIcon {
            anchors.centerIn: parent
            visible: root.plugged
            symbol: "bolt.fill"
            size: 11
            color: "white"
        }
    }

    Rectangle {
        id: nub
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: 8
        radius: 1.5
        color: Theme.secondary
    }
}
