import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The Notch pane's preview of the Home page: its figures, drawn in the dark as the notch draws them.
Rectangle {
    id: root
    objectName: "homePreview"

    property var snapshot: null

    Layout.fillWidth: true
    implicitHeight: Math.max(84, homeRow.implicitHeight + 32)
    radius: 14
    color: "black"
    Accessible.ignored: true
    Row {
        id: homeRow
        x: 16
        y: 16
        spacing: 12
        visible: root.snapshot !== null && root.snapshot.valid
        // A figure comes in from 0.9 of its size, fading in; the others slide to their places.
        add: Theme.reduceMotion ? null : figureIn
        move: Theme.reduceMotion ? null : figureMove
        Transition {
            id: figureIn
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.curves.micro.duration }
            NumberAnimation {
                property: "scale"
                from: 0.9
                to: 1
                duration: Theme.curves.meter.duration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curves.meter.curve
            }
        }
        Transition {
            id: figureMove
            NumberAnimation {
                property: "x"
                duration: Theme.curves.meter.duration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curves.meter.curve
            }
        }
        Repeater {
            id: figures
            // As the notch's Home page shows them: in stored order, one per entry.
            model: NotchPaneRules.home(Settings.notchHomeStats)
            delegate: StatFigure {
                required property string modelData
                objectName: "homeFigure_" + modelData
                width: (homeRow.parent.width - 32 - 12 * (figures.count - 1)) / Math.max(1, figures.count)
                stat: modelData
                snapshot: root.snapshot
            }
        }
    }
}
