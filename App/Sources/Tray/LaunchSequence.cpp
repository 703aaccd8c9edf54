/*
 * Turns stored settings into calls on the supplied actions, at launch and on later requests. At
 * launch, appearance and the hot key are settled before windows open, and the monitor and notch
 * start last. Section and notch requests store their target before opening a window.
 */
#include "Tray/LaunchSequence.hpp"

namespace tavrix::app {

namespace {

// Calling an empty std::function throws, so an action left unset is skipped.
template <class F, class... Args> void call(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}

} // namespace

LaunchSequence::LaunchSequence(SettingsStore& settings, LaunchActions actions)
    : settings_(settings), actions_(std::move(actions)) {}

// The match is exact, so "Dark" gives "system".
std::string LaunchSequence::theme(const SettingsStore& settings) {
    std::string text = settings.text("theme", "system");
    return text == "light" || text == "dark" ? text : "system";
}

void LaunchSequence::launchOnce() {
    if (launched_) return;
    // Set before the steps run, so a nested call from an action returns at once.
    launched_ = true;

    call(actions_.applyAppearance, theme(settings_));
    call(actions_.applyDockPresence, settings_.boolean("showInDock", false));
    call(actions_.touchUpdater);
    updateShortcut();
    // Recorded as seen on every launch, whatever opens next.
    const bool whatsNew = actions_.takePendingWhatsNew ? actions_.takePendingWhatsNew() : false;
    if (!settings_.boolean("onboardingDone", false)) {
        call(actions_.openWindow, std::string("onboarding"));
    } else {
        if (settings_.boolean("openWindowAtLaunch", true)) call(actions_.openWindow, std::string("main"));
        if (whatsNew) call(actions_.openWindow, std::string("whats-new"));
    }
    call(actions_.startMonitor);
    call(actions_.startNotch);
}

void LaunchSequence::updateShortcut() {
    // The registered callback captures this, so the object must outlive the hot key.
    if (settings_.boolean("globalShortcut", true)) {
        // The hot key opens the main window on whatever page it showed last.
        call(actions_.registerHotKey, std::function<void()>([this] {
                 call(actions_.openWindow, std::string("main"));
                 call(actions_.bringMainToFront);
             }));
    } else {
        call(actions_.unregisterHotKey);
    }
}

void LaunchSequence::pendingSectionChanged(const std::optional<std::string>& section) {
    // A change to none stops here, so clearing the section below cannot reopen the window.
    if (!section) return;
    settings_.set("lastSection", *section);
    call(actions_.clearPendingSection);
    call(actions_.openWindow, std::string("main"));
    call(actions_.bringMainToFront);
}

void LaunchSequence::openNotchSettings() {
    settings_.set("settingsTab", std::string("notch"));
    call(actions_.openSettings);
    call(actions_.activate);
}

} // namespace tavrix::app
