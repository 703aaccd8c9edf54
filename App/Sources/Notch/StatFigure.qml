import QtQuick
import Tavrix.UI

// One big figure of the opened notch: its title, the value and unit, and a fraction bar in the figure's
// colour. The whole figure is a button that opens the figure's page.
Item {
    id: root

    property string stat: "cpu"
    property var snapshot: null
    signal open()

    property bool hovering: area.containsMouse
    readonly property var hoverCurve: Theme.reduceMotion ? ({ duration: 0, curve: [] }) : NotchStyle.hover

    implicitWidth: 160
    implicitHeight: column.implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: figure.accessibility
    Accessible.onPressAction: root.open()

    StatFigureModel {
        id: figure
        stat: root.stat
        snapshot: root.snapshot
    }

    Column {
        id: column
        width: parent.width
        spacing: 0

        Row {
            height: 14
            spacing: 3
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: figure.titleLine
                font.pixelSize: 11
                color: root.hovering ? "white" : NotchStyle.muted
                elide: Text.ElideRight
                width: Math.min(implicitWidth, column.width - 12)
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "›"
                font.pixelSize: 11
                color: root.hovering ? "white" : NotchStyle.muted
                opacity: root.hovering ? 1 : 0.55
                transform: Translate { x: root.hovering ? 3 : 0 }
            }
        }

        Item {
            width: parent.width
            height: 28
            Row {
                id: valueRow
                y: root.hovering ? -1 : 0
                anchors.bottom: parent.bottom
                anchors.bottomMargin: root.hovering ? 5 : 4
                spacing: 2
                PlainText {
                    id: valueText
                    text: figure.value
                    font.pixelSize: 22
                    font.bold: true
                    color: "white"
                }
                PlainText {
                    anchors.baseline: valueText.baseline
                    text: figure.unit
                    font.pixelSize: 11
                    color: NotchStyle.muted
                }
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: figure.powered
                    symbol: "bolt.fill"
                    size: 11
                    color: NotchStyle.good
                }
            }
        }

        Item { width: 1; height: 6 }

        NotchBar {
            width: parent.width
            height: 4
            fraction: figure.barFraction
            color: figure.barColor.dark
            flowing: figure.powered
            brightness: root.hovering ? 0.08 : 0
            Behavior on brightness { NumberAnimation { duration: root.hoverCurve.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.hoverCurve.curve } }
            transform: Scale {
                origin.y: 2
                yScale: root.hovering ? 1.6 : 1
                Behavior on yScale { NumberAnimation { duration: root.hoverCurve.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.hoverCurve.curve } }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.open()
    }
}
