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

        NotchPaneChips {}
        NotchPaneHomePreview {
            snapshot: root.snapshot
        }
    }

    SettingsSection {
        header: "Beside the notch"
        enabled: Settings.notchEnabled && Settings.notchValues

        NotchPaneSidesPreview {
            monitor: root.monitor
            router: root.router
            gauges: root.gauges
            playing: root.playing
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
        NotchPaneStyleRow {
            onPicked: style => root.changed("notchStyle", style)
        }
        NotchPaneLabelsRow {
            gauges: root.gauges
            onToggled: on => root.changed("notchLabels", on)
        }
    }
}
