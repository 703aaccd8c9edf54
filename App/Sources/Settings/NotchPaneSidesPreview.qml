import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The Notch pane's preview of the strip beside the notch at rest, with the wings the controller would give it.
Item {
    id: root
    objectName: "sidesPreview"

    property var monitor: null
    property var router: null
    property bool gauges: true
    property bool playing: false

    readonly property var widths: NotchPaneRules.wingWidths(Settings.notchLeft, Settings.notchRight,
                                                             root.gauges, Settings.notchLabels, root.playing)
    Layout.fillWidth: true
    implicitHeight: 32
    Accessible.ignored: true
    Rectangle {
        id: strip
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.widths.left + 150 + parent.widths.right
        height: 32
        color: "black"
        radius: 12
        Behavior on width {
            enabled: !Theme.reduceMotion
            NumberAnimation {
                duration: Theme.curves.meter.duration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curves.meter.curve
            }
        }
        // Square top corners over the rounded ones.
        Rectangle {
            width: parent.width
            height: 12
            color: "black"
        }
        // The notch's own strip.
        NotchRestRow {
            id: rest
            objectName: "restStrip"
            width: parent.width
            height: 32
            monitor: root.monitor
            router: root.router
            gap: 150
            leftStored: Settings.notchLeft
            rightStored: Settings.notchRight
            gauges: root.gauges
            labels: Settings.notchLabels
            leftWidth: strip.parent.widths.left
            rightWidth: strip.parent.widths.right
        }
    }
}
