#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/AppColumn.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// The rules of the per-app table: which rows it shows in which order, the process rows under an opened
/// app, the count line and the texts of a row.
struct AppTable {
    /// An opened app shows at most this many process rows.
    static constexpr std::size_t maxProcessRows = 8;
    /// The explanation beside the count line.
    static const char* const countInfo;

    /// The app rows: sorted by the first column's key, larger first and stable (the given order without
    /// columns), then the first `limit`.
    static std::vector<const AppUsage*> rows(const std::vector<AppUsage>& apps, const std::vector<AppColumn>& columns,
                                             std::int64_t limit);
    /// The process rows of an opened app: its children ranked the same way, at most the first eight.
    static std::vector<const AppUsage*> processRows(const AppUsage& app, const std::vector<AppColumn>& columns);
    /// "O open apps · B in the background · sorted by <first column>"; absent without an app count or without
    /// columns. Without an open-app count both numbers read "–".
    static std::optional<std::string> countLine(std::optional<std::int64_t> appCount,
                                                std::optional<std::int64_t> openApps,
                                                const std::vector<AppColumn>& columns);
    /// "1 process", otherwise "N processes".
    static std::string processLine(std::int64_t processCount);
    /// Only an app with a bundle path that is not this program offers Quit.
    static bool offersQuit(const AppUsage& app, std::string_view ownBundlePath);
    /// A row opens only when the table is expandable and the app has process entries.
    static bool canOpen(const AppUsage& app, bool expandable);
    /// The accessibility hint of a row.
    static std::string hint(bool canOpen, bool open);
    /// "Quit <name>?"
    static std::string quitTitle(std::string_view name);
    /// Outside text made fit for one line: line breaks and tabs become spaces.
    static std::string oneLine(std::string_view text);
};

/// The full scale of per-app usage bars: (largest CPU, at least 0.01; largest memory in bytes, at least 1).
struct UsageTops {
    double cpu = 0.01;
    double memory = 1;
    bool operator==(const UsageTops&) const = default;
};
UsageTops tops(const std::vector<AppUsage>& apps);

/// Whether the app is this program: it has a bundle path equal, as text, to our own (never when our own
/// is empty, which is the case when the program was not started from its desktop entry).
bool isTavrix(const AppUsage& app, std::string_view ownBundlePath);

/// The symbol an app without a bundle path shows: "gearshape.2" for the system, "terminal" for the rest;
/// absent when the app has a bundle path (its icon is shown).
std::optional<std::string_view> appIconSymbol(const AppUsage& app);

} // namespace tavrix::app
