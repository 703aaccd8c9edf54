#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::platform {
class MachineFacts;
class SystemValues;
} // namespace tavrix::platform

namespace tavrix::app {

/// Facts about this machine that the views read directly from the system.
struct MacInfo {
    /// The processor's name, else "–". Computed once per process.
    static const std::string& chip();
    /// Model, memory and internal storage joined by " · " ("ThinkPad X1 · 16 GB · 512 GB"). Computed once.
    static const std::string& summary();

    /// The time since the machine started: "3 h 7 m" below one day, "12 d 5 h" from one day on; "–" when
    /// the boot time cannot be read. Computed at every call.
    static std::string uptime();

    /// The uptime text for `elapsedSeconds` since boot (absent: "–").
    static std::string uptimeText(std::optional<std::int64_t> elapsedSeconds);

    /// A name from raw bytes: cut at the first zero byte, decoded as UTF-8 with invalid sequences replaced,
    /// spaces and tabs trimmed from both ends; absent when nothing is left.
    static std::optional<std::string> decodedName(std::string_view raw);
    /// The chip's text for a brand string read (absent: "–"; an empty one stays empty).
    static std::string chipText(const std::optional<std::string>& brand);
    /// The nominal size of a disk of `bytes`: the nearest of 128 GB … 8 TB on a log scale; absent when the
    /// size is missing or not above 0.
    static std::optional<std::string> storageText(std::optional<double> bytes);
    /// The summary from its sources: the model, else the brand string, else "Computer" (an empty text counts
    /// as none); the memory in whole GiB (halves away); the storage when known.
    static std::string summaryText(const std::optional<std::string>& model, const std::optional<std::string>& brand,
                                   std::uint64_t memoryBytes, const std::optional<std::string>& storage);
    /// The summary read through the platform's facts.
    static std::string summaryFrom(platform::SystemValues& values, platform::MachineFacts& facts);
    /// The brand string read through the platform's values.
    static std::optional<std::string> brand(platform::SystemValues& values);
};

/// The number of open apps in the user's sense: on X11 the distinct classes of the windows the window
/// manager lists for the taskbar (X11OpenApps); absent elsewhere, and the views write "–".
struct OpenApps {
    static std::optional<std::int64_t> count();
};

} // namespace tavrix::app
