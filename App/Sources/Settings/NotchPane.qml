import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrix.UI

// Whether the notch is used, what its Home page shows, and what stands beside it, with two previews drawn
// by the notch's own views. While shown it counts as a live view, so the previews stay current.
ColumnLayout {
    id: root

    property var monitor: null
    property var router: null
    readonly property bool gauges: Settings.notchStyle === "gauges"
    readonly property bool playing: root.router ? root.router.playing.length > 0 : false
    readonly property var snapshot: root.monitor ? (root.monitor.snapshot.valid ? root.monitor.snapshot
                                                   : root.monitor.menuBarSnapshot) : null

    spacing: 18

    // Counted as a view (not a window) of the monitor while shown.
    property var counted: null
    onMonitorChanged: {
        if (root.counted)
            root.counted.viewDisappeared(0);
        root.counted = root.monitor;
        if (root.counted)
            root.counted.viewAppeared(0);
    }
    Component.onDestruction: if (root.counted) root.counted.viewDisappeared(0)

    // After the user's change of a setting that shapes the notch panel.
    function changed(key, value) {
        Settings.set(key, value);
        SettingsWindow.layoutNotch();
    }

    Connections {
        target: Settings
        function onChanged(key) {
            if (key === "menuBarStyle")
                SettingsWindow.layoutNotch();
        }
    }

    SettingsSection {
        SwitchRow {
            objectName: "notchEnabled"
            title: "Use the notch"
            detail: "On laptops with a notch"
            checked: Settings.notchEnabled
            onToggled: on => root.changed("notchEnabled", on)
        }
        SwitchRow {
            objectName: "notchValues"
            title: "Show values beside the notch"
            detail: "Two stats, or what's playing"
            enabled: Settings.notchEnabled
            checked: Settings.notchValues
            onToggled: on => root.changed("notchValues", on)
        }
        SwitchRow {
            objectName: "notchPeek"
            title: "Open when the pointer rests on it"
            enabled: Settings.notchEnabled
            checked: Settings.notchPeek
            onToggled: on => root.changed("notchPeek", on)
        }
        SwitchRow {
            objectName: "notchAlerts"
            title: "Show alerts from the notch"
            enabled: Settings.notchEnabled
            checked: Settings.notchAlerts
            onToggled: on => root.changed("notchAlerts", on)
        }
    }

    SettingsSection {
        header: "Home shows"
        footer: "Pick any 3. The rest are on the More page."
        enabled: Settings.notchEnabled

        Flow {
            id: chips
            Layout.fillWidth: true
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            spacing: 8
            // Equal columns of at least 110 points that share the width.
            readonly property int columns: Math.max(1, Math.floor((width + spacing) / (110 + spacing)))
            readonly property real chipWidth: Math.max(110, (width - spacing * (columns - 1)) / columns)
            Repeater {
                model: NotchPaneRules.chips(Settings.notchHomeStats)
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "chip_" + modelData.stat
                    readonly property color tint: Theme.colors["metric." + modelData.metric]
                    width: chips.chipWidth
                    height: 28
                    radius: 14
                    enabled: modelData.enabled
                    opacity: enabled ? 1 : 0.45
                    color: modelData.selected ? Qt.rgba(tint.r, tint.g, tint.b, 0.14)
                                              : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.05)
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    Accessible.checked: modelData.selected
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 10
                        spacing: 6
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: chip.modelData.selected ? "checkmark.circle.fill" : "circle"
                            color: chip.modelData.selected ? chip.tint : Theme.secondary
                            size: 14
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.title
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: chip.enabled
                        onClicked: NotchPaneRules.tap(chip.modelData.stat)
                    }
                }
            }
        }

        // The Home page's figures, drawn in the dark as the notch draws them.
        Rectangle {
            objectName: "homePreview"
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
    }

    SettingsSection {
        header: "Beside the notch"
        enabled: Settings.notchEnabled && Settings.notchValues

        // The strip beside the notch at rest, with the wings the controller would give it.
        Item {
            objectName: "sidesPreview"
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

        ValueRow {
            title: "Left"
            SoundPicker {
                objectName: "leftPicker"
                readonly property var choices: NotchPaneRules.options(Settings.notchRight)
                model: choices.map(o => o.title)
                chosenIndex: choices.findIndex(o => o.value === Settings.notchLeft)
                implicitWidth: 160
                onActivated: index => Settings.set("notchLeft", choices[index].value)
            }
        }
        ValueRow {
            title: "Right"
            SoundPicker {
                objectName: "rightPicker"
                readonly property var choices: NotchPaneRules.options(Settings.notchLeft)
                model: choices.map(o => o.title)
                chosenIndex: choices.findIndex(o => o.value === Settings.notchRight)
                implicitWidth: 160
                onActivated: index => Settings.set("notchRight", choices[index].value)
            }
        }
        // Placed by hand, not by a row layout: the segments take their width a moment after the row is built,
        // and a layout then left the label as tall as its narrowest wrap, pushing the control out of sight.
        Item {
            objectName: "notchStyleRow"
            Layout.fillWidth: true
            implicitHeight: Math.max(styleLabel.implicitHeight, styleControl.implicitHeight)
            RowLabel {
                id: styleLabel
                width: parent.width - styleControl.width - 8
                anchors.verticalCenter: parent.verticalCenter
                title: "Show as"
                detail: "Download shows a tiny live graph as its gauge"
            }
            GlassSegmented {
                id: styleControl
                objectName: "notchStyle"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                tint: Theme.colors.switchOn
                options: [{value: "numbers", title: "Numbers"}, {value: "gauges", title: "Gauges"}]
                selection: Settings.notchStyle
                onSelectionChanged: if (selection !== Settings.notchStyle) root.changed("notchStyle", selection)
            }
        }
        SwitchRow {
            id: labelsRow
            objectName: "notchLabels"
            // Comes and goes with a fade and a move from the top edge.
            property real shown: root.gauges ? 1 : 0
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
            onToggled: on => root.changed("notchLabels", on)
        }
    }
}
