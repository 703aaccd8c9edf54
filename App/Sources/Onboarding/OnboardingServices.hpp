#pragma once

#include "Platform/Screens.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Readers/ProcessSampler.hpp"
#include "TavrixKit/Support/Scheduler.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

class AlertCenter;
class Monitor;
class PermissionSource;

/// What the first-run flow and its pages reach. The app gives the real screens, login item, notch and
/// readers; tests give fakes. Blocking members run only through `background`; their results come back
/// through `post` (the main thread).
struct OnboardingServices {
    using Job = std::function<void()>;

    SettingsStore* settings = nullptr;
    Monitor* monitor = nullptr;
    AlertCenter* alerts = nullptr;
    /// The clock-driven timers of the pages' sequences.
    Scheduler* scheduler = nullptr;
    std::function<void(Job)> post;
    std::function<void(Job)> background;

    /// Whether a screen has a notch now (asked afresh at each use).
    std::function<bool()> hasNotch;
    /// The screens now, for the size of the welcome page's notch copy.
    std::function<std::vector<ScreenInfo>()> screens;
    /// Whether the notch controller has been started (only then is a layout asked for), and the layout.
    std::function<bool()> notchStarted;
    std::function<void()> layoutNotch;

    /// The login item: whether it is on now, and switching it (a failure is dropped).
    std::function<bool()> loginItemEnabled;
    std::function<void(bool)> setLoginItem;

    /// The permissions; null where the system has none to ask for.
    PermissionSource* permissions = nullptr;

    /// Blocking: one process sample by a fresh sampler.
    std::function<std::vector<ProcessSample>()> sampleProcesses;
    /// Blocking: the output devices and the default output's identifier.
    std::function<std::vector<AudioOutput>()> outputs;
    std::function<std::optional<std::string>()> defaultOutputUID;

    /// The donation page the last page links to; empty: no link. Opening a link in the default browser.
    std::string donationPage;
    std::function<void(const std::string&)> openUrl;

    /// Whether the global hot key is held by this program now.
    std::function<bool()> hotKeyAvailable;

    /// The application's end of the flow.
    std::function<void()> finish;
};

} // namespace tavrix::app
