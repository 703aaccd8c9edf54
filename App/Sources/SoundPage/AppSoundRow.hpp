#pragma once

#include "TavrixKit/Audio/AudioRouter.hpp"

#include <string>

namespace tavrix::app {

/// One line of the Sound page's apps card, worked out from the router's published state each time it changes.
struct AppSoundRow {
    std::string id;
    std::string name;
    std::string bundlePath; ///< empty without one (the view shows the terminal symbol)
    std::string status;     ///< "Protected", "Playing" or "Silent"
    bool playing = false;   ///< the status is drawn in the page colour
    std::string help;       ///< the status's help text
    bool muted = false;     ///< the app's stored mute state
    bool silent = false;    ///< its volume is exactly 0
    double slider = 0;      ///< 0 while muted, else the volume
    std::string level;      ///< "Muted" or the whole percentage and "%"
    int outputIndex = 0;    ///< 0: "Default output"; i + 1: the router's output i
    bool enabled = false;   ///< the controls react

    /// The row of `app`; `permitted` is whether the audio-capture permission is granted.
    static AppSoundRow make(const AudioApp& app, const AudioRouterState& router, bool permitted);

    bool operator==(const AppSoundRow&) const = default;
};

} // namespace tavrix::app
