import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// How the app looks in the tray: Compact mode or one item per metric, the items and their looks, the
// strain warning, and the dropdown's style, with a live preview.
ColumnLayout {
    id: root

    property var monitor: null
    readonly property bool compact: Settings.menuBarStyle === "compact"

    spacing: 18

    function setCompact(on) {
        Settings.set("menuBarStyle", on ? "compact" : "detailed");
        SettingsWindow.layoutNotch();
    }
    function refreshCopy() {
        if (root.monitor)
            root.monitor.refreshMenuBar();
    }

    SettingsSection {
        header: "Dropdown"
        SegmentRow {
            title: "Style"
            Layout.fillWidth: true
            GlassSegmented {
                tint: Theme.colors.switchOn
                options: [{value: "cards", title: "Cards"}, {value: "list", title: "List"}]
                selection: Settings.dropdownStyle
                onSelectionChanged: if (selection !== Settings.dropdownStyle) Settings.set("dropdownStyle", selection)
            }
        }
        SegmentRow {
            title: "Material"
            Layout.fillWidth: true
            GlassSegmented {
                tint: Theme.colors.switchOn
                options: [{value: "glass", title: "Glass"}, {value: "solid", title: "Solid"}]
                selection: Settings.dropdownMaterial
                onSelectionChanged: if (selection !== Settings.dropdownMaterial) Settings.set("dropdownMaterial", selection)
            }
        }
        SwitchRow {
            objectName: "compactMode"
            title: "Compact mode"
            detail: "One icon instead of separate items"
            checked: root.compact
            onToggled: on => root.setCompact(on)
        }
        NoticeArea {
            objectName: "strainNotice"
            when: !root.compact
            title: "Only in Compact mode"
            message: "In the full menu bar, the item that's under strain turns orange by itself (Memory, CPU or Temperature)."
            action: "Turn on Compact mode"
            onPerform: root.setCompact(true)
            SwitchRow {
                width: parent.width
                title: "Warn when the computer is under strain"
                detail: "The Tavrix icon turns orange, in Compact mode"
                checked: Settings.warnUnderStrain
                onToggled: on => {
                    Settings.set("warnUnderStrain", on);
                    root.refreshCopy();
                }
            }
        }
    }

    SettingsSection {
        header: "Preview"
        footer: "The tray host decides the order of its icons; set it in your panel's settings."
        MenuBarPreview {
            objectName: "menuBarPreview"
            monitor: root.monitor
            compact: root.compact
            ink: Theme.primary
            Layout.fillWidth: true
            implicitHeight: 30
            Rectangle {
                anchors.fill: parent
                z: -1
                radius: 7
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.07)
            }
        }
    }

    SettingsSection {
        header: "Items"
        Repeater {
            model: ["cpu", "memory", "network", "temperature", "gpu", "disk", "power"]
            delegate: NoticeArea {
                id: item
                required property string modelData
                objectName: "itemRow_" + modelData
                when: root.compact
                onPerform: root.setCompact(false)
                RowLayout {
                    width: parent.width
                    spacing: 10
                    IconChip {
                        symbol: SettingsWindow.metricSymbol(item.modelData)
                        color: Theme.colors["metric." + item.modelData]
                        size: 20
                    }
                    PlainText {
                        text: SettingsWindow.metricTitle(item.modelData)
                        Layout.fillWidth: true
                    }
                    GlassSegmented {
                        small: true
                        tint: Theme.colors.switchOn
                        enabled: Settings["menuBar." + item.modelData]
                        Accessible.name: SettingsWindow.metricTitle(item.modelData) + " shows"
                        options: [{value: "value", title: "Number"}, {value: "graph", title: "Line"}, {value: "both", title: "Both"}]
                        selection: Settings["menuBarMode." + item.modelData]
                        onSelectionChanged: {
                            if (selection === Settings["menuBarMode." + item.modelData])
                                return;
                            Settings.set("menuBarMode." + item.modelData, selection);
                            root.refreshCopy();
                        }
                    }
                    MotionSwitch {
                        objectName: "itemSwitch_" + item.modelData
                        showsLabel: false
                        text: SettingsWindow.metricTitle(item.modelData)
                        Accessible.name: text
                        checked: Settings["menuBar." + item.modelData]
                        onToggled: {
                            Settings.set("menuBar." + item.modelData, checked);
                            root.refreshCopy();
                        }
                    }
                }
            }
        }
        NoticeArea {
            objectName: "labelsRow"
            when: root.compact
            onPerform: root.setCompact(false)
            SwitchRow {
                width: parent.width
                title: "Show names above values"
                detail: "CPU, MEM, GPU… so you can tell them apart"
                checked: Settings.menuBarLabels
                onToggled: on => {
                    Settings.set("menuBarLabels", on);
                    root.refreshCopy();
                }
            }
        }
        NoticeArea {
            objectName: "bluetoothRow"
            when: root.compact
            onPerform: root.setCompact(false)
            RowLayout {
                width: parent.width
                spacing: 10
                IconChip {
                    symbol: "dot.radiowaves.left.and.right"
                    color: Theme.dark ? "#636366" : "#48484A"
                    size: 20
                }
                SwitchRow {
                    title: "Bluetooth"
                    detail: "Lowest battery of your devices"
                    checked: Settings["menuBar.bluetooth"]
                    onToggled: on => Settings.set("menuBar.bluetooth", on)
                }
            }
        }
        RowLayout {
            objectName: "soundRow"
            Layout.fillWidth: true
            spacing: 10
            IconChip {
                symbol: "speaker.wave.2.fill"
                color: Theme.dark ? "#F171F4" : "#BE2BC0"
                size: 20
            }
            SwitchRow {
                title: "Sound"
                detail: "Volume and each app's sound. Stays in Compact mode"
                checked: Settings["menuBar.sound"]
                onToggled: on => Settings.set("menuBar.sound", on)
            }
        }
    }
}
