import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The Notch pane's "Show names" switch, there only for gauges: it comes and goes with a fade and a move from
// the top edge.
SwitchRow {
    id: labelsRow
    objectName: "notchLabels"

    property bool gauges: true

    property real shown: gauges ? 1 : 0
    Behavior on shown {
        enabled: !Theme.reduceMotion
        NumberAnimation {
            duration: Theme.curves.meter.duration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.curves.meter.curve
        }
    }
    visible: shown > 0
    opacity: shown
    Layout.preferredHeight: implicitHeight * shown
    transform: Translate {
        y: -8 * (1 - labelsRow.shown)
    }
    title: "Show names"
    detail: "CPU, MEM and so on beside each gauge"
    checked: Settings.notchLabels
}
