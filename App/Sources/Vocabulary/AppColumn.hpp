#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/Section.hpp"

#include <map>
#include <string>
#include <vector>

namespace tavrix::app {

/// One numeric column of a per-app list: a key, a header title, a fixed width in points, the cell text of
/// one app and the key that ranks the apps (larger ranks higher).
struct AppColumn {
    using ValueFunction = std::string (*)(const AppUsage& app, DisplayUnits units);
    using SortKeyFunction = double (*)(const AppUsage& app);

    std::string id;
    std::string title;
    double width = 92;
    ValueFunction valueText = nullptr;
    SortKeyFunction sortKeyOf = nullptr;

    std::string value(const AppUsage& app, DisplayUnits units) const { return valueText(app, units); }
    double sortKey(const AppUsage& app) const { return sortKeyOf(app); }

    static const AppColumn cpu;
    static const AppColumn memory;
    static const AppColumn gpu;
    static const AppColumn diskRead;
    static const AppColumn diskWrite;
    static const AppColumn disk;
    static const AppColumn processes;
    static const AppColumn cpuAverage;
    static const AppColumn watts;
    static const AppColumn gpuAverage;
    static const AppColumn gpuPeak;
    static const AppColumn memoryChange;
    static const AppColumn memoryShare;
    static const AppColumn networkDown;
    static const AppColumn networkUp;
    static const AppColumn networkTotal;
    static const AppColumn threads;

    /// All seventeen, in the order above.
    static std::vector<AppColumn> all();
};

/// The column sets of the main window's tables and the dropdown's pages; a set's first column sorts.
namespace ColumnSets {
/// The Overview page's app table.
std::vector<AppColumn> overview();
/// The Network page's app table.
std::vector<AppColumn> network();
} // namespace ColumnSets

/// The main window's metric pages (cpu, memory, gpu, power, disk).
struct SectionPage {
    static const std::map<Section::Kind, std::vector<AppColumn>>& columns();
};

/// The dropdown's metric pages.
struct DropdownPage {
    static const std::map<Section::Kind, std::vector<AppColumn>>& columns();
};

} // namespace tavrix::app
