#pragma once

#include "Notch/NotchStat.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The rules over the notch's settings that the notch, the settings window and the onboarding share. Every
/// setting is read with its default at each use; a Boolean that is absent or of another type reads true, a
/// text of another type reads as its default.
namespace NotchPrefs {

inline constexpr const char* kHomeDefault = "cpu,memory,battery";

/// "notchStyle" is "gauges" (absent counts as "gauges"); any other text means numbers.
bool gauges(const SettingsStore& settings);
/// "notchLabels" switched off with the gauges style: a figure side is then 44 points wide, else 90.
bool labelsOff(const SettingsStore& settings);
/// The width of a side that shows a figure.
double wing(const SettingsStore& settings);

bool enabled(const SettingsStore& settings);      ///< "notchEnabled"
bool showsValues(const SettingsStore& settings);  ///< "notchValues"
bool peek(const SettingsStore& settings);         ///< "notchPeek"
bool alerts(const SettingsStore& settings);       ///< "notchAlerts"
bool labels(const SettingsStore& settings);       ///< "notchLabels"
std::string left(const SettingsStore& settings);  ///< "notchLeft", default "cpu"
std::string right(const SettingsStore& settings); ///< "notchRight", default "memory"

/// Repairs the side settings when both name the same thing: the right side takes the first of "memory",
/// "cpu", "battery" that differs from the left one. Two "none" sides stay.
void removeRepeat(SettingsStore& settings);

/// The Home page's figures from the stored "notchHomeStats" text: at most three, never none.
std::vector<NotchStat> home(const std::optional<std::string>& stored);
/// The Home page's figures as the settings hold them now.
std::vector<NotchStat> home(const SettingsStore& settings);

/// What the left side shows while some app plays sound (the right side then shows the playing app);
/// nothing when both sides name figures (they then stand together on the left) or neither shows anything.
std::optional<std::string> whilePlaying(std::string_view left, std::string_view right);

} // namespace NotchPrefs

} // namespace tavrix::app
