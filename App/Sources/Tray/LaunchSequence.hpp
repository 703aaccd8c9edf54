#pragma once

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <functional>
#include <optional>
#include <string>

namespace tavrix::app {

/// What the launch sequence and the main item's change handlers act on. The app gives the real windows,
/// theme, hot key and services; tests give recorders.
struct LaunchActions {
    std::function<void(const std::string& theme)> applyAppearance; ///< "system", "light" or "dark"
    std::function<void(bool showInDock)> applyDockPresence;
    std::function<void()> touchUpdater;
    std::function<void(std::function<void()> action)> registerHotKey;
    std::function<void()> unregisterHotKey;
    std::function<bool()> takePendingWhatsNew;
    std::function<void(const std::string& id)> openWindow;
    std::function<void()> bringMainToFront;
    std::function<void()> startMonitor;
    std::function<void()> startNotch;
    std::function<void()> openSettings;
    std::function<void()> activate;
    /// Clears the alert centre's pending section.
    std::function<void()> clearPendingSection;
};

/// The launch of the whole app, run once per process right after the tray items exist, and the two things
/// the main item keeps doing afterwards: following the "globalShortcut" setting and opening the main window
/// on the page an alert or the notch asks for. Main thread only.
class LaunchSequence {
public:
    LaunchSequence(SettingsStore& settings, LaunchActions actions);

    /// Runs the sequence the first time it is called in this process; later calls do nothing.
    void launchOnce();
    bool launched() const { return launched_; }

    /// Registers or removes the global hot key after "globalShortcut".
    void updateShortcut();
    /// The alert centre's pending section changed to `section` (its raw value), or to none.
    void pendingSectionChanged(const std::optional<std::string>& section);
    /// The notch asks for the settings window on its pane.
    void openNotchSettings();

    /// "theme": "system", "light" or "dark"; anything else is "system".
    static std::string theme(const SettingsStore& settings);

private:
    SettingsStore& settings_;
    LaunchActions actions_;
    bool launched_ = false;
};

} // namespace tavrix::app
