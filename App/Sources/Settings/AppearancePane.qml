import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// How the main window navigates, the Overview's layout, the theme, details, units and the card order.
ColumnLayout {
    id: root

    spacing: 18

    SettingsSection {
        header: "Navigation"
        RowLayout {
            spacing: 14
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            NavigationChoice {
                objectName: "navigationSidebar"
                text: "Sidebar"
                value: "sidebar"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            NavigationChoice {
                objectName: "navigationTopTabs"
                text: "Top tabs"
                value: "topTabs"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
    }

    SettingsSection {
        header: "Layout"
        SegmentRow {
            title: "Overview"
            Layout.fillWidth: true
            GlassSegmented {
                tint: Theme.colors.switchOn
                options: [{value: "cards", title: "Cards"}, {value: "list", title: "List"}]
                selection: Settings.overviewLayout
                onSelectionChanged: if (selection !== Settings.overviewLayout) Settings.set("overviewLayout", selection)
            }
        }
        SegmentRow {
            title: "Theme"
            Layout.fillWidth: true
            GlassSegmented {
                objectName: "themeChoice"
                tint: Theme.colors.switchOn
                options: [{value: "system", title: "System"}, {value: "light", title: "Light"}, {value: "dark", title: "Dark"}]
                selection: Settings.theme
                onSelectionChanged: {
                    if (selection === Settings.theme)
                        return;
                    Settings.set("theme", selection);
                    SettingsWindow.applyTheme();
                }
            }
        }
        SwitchRow {
            title: "Show details in cards"
            detail: "Off: just the main number and its graph, in the window and the dropdown"
            checked: Settings.cardDetails
            onToggled: on => Settings.set("cardDetails", on)
        }
    }

    SettingsSection {
        header: "Units"
        SegmentRow {
            title: "Temperature"
            Layout.fillWidth: true
            GlassSegmented {
                tint: Theme.colors.switchOn
                options: [{value: "celsius", title: "°C"}, {value: "fahrenheit", title: "°F"}]
                selection: Settings.temperatureUnit
                onSelectionChanged: if (selection !== Settings.temperatureUnit) Settings.set("temperatureUnit", selection)
            }
        }
        SegmentRow {
            title: "Network speed"
            Layout.fillWidth: true
            GlassSegmented {
                tint: Theme.colors.switchOn
                options: [{value: false, title: "Bytes/s"}, {value: true, title: "Bits/s"}]
                selection: Settings.networkBits
                onSelectionChanged: if (selection !== Settings.networkBits) Settings.set("networkBits", selection)
            }
        }
    }

    SettingsSection {
        header: "Overview cards"
        footer: "Drag a card to change the order on the Overview."
        CardOrderList {
            objectName: "cardOrder"
        }
    }
}
