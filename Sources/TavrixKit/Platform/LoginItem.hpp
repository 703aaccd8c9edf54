#pragma once

// Whether the app starts when the user logs in. On Linux (Platform/Linux/LinuxLoginItem.hpp) this is the
// XDG autostart entry "tavrix.desktop" in $XDG_CONFIG_HOME/autostart, which starts the running program.

#include <memory>
#include <string>

namespace tavrix::platform {

class LoginItem {
public:
    virtual ~LoginItem() = default;
    /// Whether the app is started at login now. Blocking (files); call it off the main thread.
    virtual bool enabled() = 0;
    /// Asks for the app to be started at login, or not. False when the request failed. Blocking.
    virtual bool setEnabled(bool on) = 0;
    /// Why the login item cannot be changed, in words for the settings window (a refused link, a write that
    /// failed); empty when nothing is wrong. Up to date after `enabled()` and `setEnabled()`.
    virtual std::string problem() { return {}; }
};

/// The login item of the running program; absent when there is no config folder to keep it in.
std::unique_ptr<LoginItem> makeLoginItem();

} // namespace tavrix::platform
