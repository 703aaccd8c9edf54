/*
 * Defines the columns of the per-app lists and groups them into sets for the pages. Each column
 * pairs two functions over the same AppUsage: one makes the cell text, the other a number to rank
 * by, so rows are ordered by the figures and not by their rounded text. A missing optional figure
 * is drawn as kMissing but ranks as 0. The sets copy the column constants when they are built, so
 * they must not be requested from another file's static initialiser, which may run before the
 * constants exist.
 */
#include "Vocabulary/AppColumn.hpp"

#include "Vocabulary/NumberText.hpp"

#include <cmath>

namespace tavrix::app {

namespace {

// Takes a fraction, not a percentage: 0.256 gives "25.6%".
std::string percent1(double fraction) {
    return fixed(fraction * 100, 1) + "%";
}
std::string percent0(double fraction) {
    return fixed(fraction * 100, 0) + "%";
}
std::string optionalPercent1(const std::optional<double>& fraction) {
    return fraction ? percent1(*fraction) : kMissing;
}
std::string optionalPercent0(const std::optional<double>& fraction) {
    return fraction ? percent0(*fraction) : kMissing;
}
// Used for sort keys only. An app without a figure therefore ties with one whose figure is 0,
// although their cells read differently.
double orZero(const std::optional<double>& value) {
    return value.value_or(0);
}
std::string rateText(double bytesPerSecond, DisplayUnits units) {
    return Format::joined(Format::rate(bytesPerSecond, units));
}

std::string wattsText(const std::optional<double>& watts) {
    if (!watts) return kMissing;
    // NaN is no figure either; it must not read as a power.
    if (std::isnan(*watts)) return kMissing;
    // Tested before rounding, so 0.04 W reads as "< 0.1 W" and not as "0.0 W". Zero and negative
    // figures end here too.
    if (*watts < 0.1) return "< 0.1 W";
    return fixed(*watts, 1) + " W";
}

// The sign is written apart from the size because the size is formatted as an unsigned number. No
// change at all counts as growth and gets a plus. For a change of -5 the cast wraps to 2^64 - 5,
// and subtracting that from 0 wraps back to 5.
std::string memoryChangeText(const std::optional<std::int64_t>& change) {
    if (!change) return kMissing;
    if (*change >= 0) return "+" + Format::bytes(static_cast<std::uint64_t>(*change));
    // The size of the most negative figure does not fit a signed integer; take it unsigned.
    std::uint64_t size = 0 - static_cast<std::uint64_t>(*change);
    return "\u2212" + Format::bytes(size);
}

std::uint64_t networkTotalBytes(const AppUsage& app) {
    return app.networkInTotal + app.networkOutTotal;
}

// Below one million bytes the total is cut down to whole thousands: 2,500 reads as "2 KB" and
// 999,999 as "999 KB". From 1,000,000 on Format::bytes takes over.
std::string networkTotalText(std::uint64_t total) {
    if (total > 999999) return Format::bytes(total);
    if (total == 0) return "0 KB";
    // Keeps small traffic apart from none: 500 bytes would divide to 0 and read like an app that
    // sent nothing.
    if (total < 2000) return "1 KB";
    return std::to_string(total / 1000) + " KB";
}

} // namespace

// The values follow the field order of AppColumn: id, title, width, text function, sort function.
// The lambdas must stay without captures, since the fields are plain function pointers; this also
// makes a column cheap to copy into the sets.
const AppColumn AppColumn::cpu{"cpu", "CPU", 92, [](const AppUsage& a, DisplayUnits) { return percent1(a.cpu); },
                               [](const AppUsage& a) { return a.cpu; }};
// The key is a double, which holds byte counts exactly up to 2^53; beyond that, neighbouring sizes
// may tie.
const AppColumn AppColumn::memory{"memory", "Memory", 92,
                                  [](const AppUsage& a, DisplayUnits) { return Format::bytes(a.memory); },
                                  [](const AppUsage& a) { return static_cast<double>(a.memory); }};
const AppColumn AppColumn::gpu{"gpu", "GPU", 70,
                               [](const AppUsage& a, DisplayUnits) { return optionalPercent0(a.gpu); },
                               [](const AppUsage& a) { return orZero(a.gpu); }};
const AppColumn AppColumn::diskRead{"read", "Read", 92,
                                    [](const AppUsage& a, DisplayUnits u) { return rateText(a.diskReadRate, u); },
                                    [](const AppUsage& a) { return a.diskReadRate; }};
const AppColumn AppColumn::diskWrite{"write", "Write", 92,
                                     [](const AppUsage& a, DisplayUnits u) { return rateText(a.diskWriteRate, u); },
                                     [](const AppUsage& a) { return a.diskWriteRate; }};
// Text and key use the same sum of both rates, so the order agrees with what the cell shows.
// Change them together.
const AppColumn AppColumn::disk{
    "disk", "Disk", 92, [](const AppUsage& a, DisplayUnits u) { return rateText(a.diskReadRate + a.diskWriteRate, u); },
    [](const AppUsage& a) { return a.diskReadRate + a.diskWriteRate; }};
const AppColumn AppColumn::processes{"processes", "Processes", 80,
                                     [](const AppUsage& a, DisplayUnits) { return std::to_string(a.processCount); },
                                     [](const AppUsage& a) { return static_cast<double>(a.processCount); }};
const AppColumn AppColumn::cpuAverage{"avg", "Avg 1 min", 92,
                                      [](const AppUsage& a, DisplayUnits) { return optionalPercent1(a.cpuAverage); },
                                      [](const AppUsage& a) { return orZero(a.cpuAverage); }};
// A NaN passes through orZero into the key. The ranking in AppTable puts it last, below apps with
// no figure, which count as 0.
const AppColumn AppColumn::watts{"watts", "Power", 92,
                                 [](const AppUsage& a, DisplayUnits) { return wattsText(a.watts); },
                                 [](const AppUsage& a) { return orZero(a.watts); }};
const AppColumn AppColumn::gpuAverage{"gpuavg", "Avg 1 min", 92,
                                      [](const AppUsage& a, DisplayUnits) { return optionalPercent0(a.gpuAverage); },
                                      [](const AppUsage& a) { return orZero(a.gpuAverage); }};
const AppColumn AppColumn::gpuPeak{"gpupeak", "Peak 1 min", 92,
                                   [](const AppUsage& a, DisplayUnits) { return optionalPercent0(a.gpuPeak); },
                                   [](const AppUsage& a) { return orZero(a.gpuPeak); }};
// The key keeps its sign, so apps that shrank rank below those with no change or no figure, and
// the largest drop comes last.
const AppColumn AppColumn::memoryChange{
    "change", "Change 1 h", 92, [](const AppUsage& a, DisplayUnits) { return memoryChangeText(a.memoryChange); },
    [](const AppUsage& a) { return static_cast<double>(a.memoryChange.value_or(0)); }};
const AppColumn AppColumn::memoryShare{"share", "% of total", 92,
                                       [](const AppUsage& a, DisplayUnits) { return optionalPercent1(a.memoryShare); },
                                       [](const AppUsage& a) { return orZero(a.memoryShare); }};
const AppColumn AppColumn::networkDown{"netdown", "Download", 92,
                                       [](const AppUsage& a, DisplayUnits u) { return rateText(a.networkInRate, u); },
                                       [](const AppUsage& a) { return a.networkInRate; }};
const AppColumn AppColumn::networkUp{"netup", "Upload", 92,
                                     [](const AppUsage& a, DisplayUnits u) { return rateText(a.networkOutRate, u); },
                                     [](const AppUsage& a) { return a.networkOutRate; }};
// Both functions go through networkTotalBytes, so the ranking uses the full byte count even where
// two cells round to the same text.
const AppColumn AppColumn::networkTotal{
    "nettotal", "Since start", 96,
    [](const AppUsage& a, DisplayUnits) { return networkTotalText(networkTotalBytes(a)); },
    [](const AppUsage& a) { return static_cast<double>(networkTotalBytes(a)); }};
// A count below 1 is taken as no figure and drawn as kMissing, while the key stays the raw number.
const AppColumn AppColumn::threads{
    "threads", "Threads", 80,
    [](const AppUsage& a, DisplayUnits) { return a.threads < 1 ? std::string(kMissing) : grouped(a.threads); },
    [](const AppUsage& a) { return static_cast<double>(a.threads); }};

// Nothing collects the static members, so a new column has to be added to this list by hand. The
// result is a fresh vector of copies on each call.
std::vector<AppColumn> AppColumn::all() {
    return {cpu,        memory,  gpu,          diskRead,    diskWrite,   disk,      processes,    cpuAverage, watts,
            gpuAverage, gpuPeak, memoryChange, memoryShare, networkDown, networkUp, networkTotal, threads};
}

namespace ColumnSets {
std::vector<AppColumn> overview() {
    return {AppColumn::cpu, AppColumn::memory, AppColumn::gpu, AppColumn::disk, AppColumn::processes};
}
std::vector<AppColumn> network() {
    return {AppColumn::networkDown, AppColumn::networkUp, AppColumn::networkTotal};
}
} // namespace ColumnSets

// Built once, on the first call, and then shared by reference. Not every section has an entry:
// network is absent, its table being ColumnSets::network, so a lookup must allow for a missing
// kind. The order within a set matters because the first column sorts; disk, for example, ranks by
// write rate.
const std::map<Section::Kind, std::vector<AppColumn>>& SectionPage::columns() {
    static const std::map<Section::Kind, std::vector<AppColumn>> sets{
        {Section::cpu, {AppColumn::cpu, AppColumn::cpuAverage, AppColumn::threads}},
        {Section::memory, {AppColumn::memory, AppColumn::memoryChange, AppColumn::memoryShare}},
        {Section::gpu, {AppColumn::gpu, AppColumn::gpuAverage, AppColumn::gpuPeak}},
        {Section::power, {AppColumn::watts}},
        {Section::disk, {AppColumn::diskWrite, AppColumn::diskRead}},
    };
    return sets;
}

// Kept apart from SectionPage because the sets differ: network has an entry here, cpu shows memory
// as its second column, and the memory and gpu sets are shorter.
const std::map<Section::Kind, std::vector<AppColumn>>& DropdownPage::columns() {
    static const std::map<Section::Kind, std::vector<AppColumn>> sets{
        {Section::cpu, {AppColumn::cpu, AppColumn::memory}},
        {Section::memory, {AppColumn::memory, AppColumn::memoryShare}},
        {Section::gpu, {AppColumn::gpu, AppColumn::gpuAverage}},
        {Section::power, {AppColumn::watts}},
        {Section::disk, {AppColumn::diskWrite, AppColumn::diskRead}},
        {Section::network, {AppColumn::networkDown, AppColumn::networkUp}},
    };
    return sets;
}

} // namespace tavrix::app
