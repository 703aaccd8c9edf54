#pragma once

#include "Main/Pages/DetailCardSpec.hpp"
#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/Section.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::app {

/// The detail cards of the metric pages, each built from the part of a snapshot it shows. Pure functions.
namespace DetailCards {

DetailCardSpec cpuBreakdown(const std::optional<CPUSnapshot>& cpu);
DetailCardSpec cores(const std::optional<CPUSnapshot>& cpu);
DetailCardSpec memoryBreakdown(const std::optional<MemorySnapshot>& memory);
DetailCardSpec pressure(const std::optional<MemorySnapshot>& memory);
DetailCardSpec gpuActivity(const std::optional<GPUSnapshot>& gpu);
/// `chip` is the machine's CPU name as the facts of the machine give it.
DetailCardSpec gpuMemory(const std::optional<GPUSnapshot>& gpu, const std::string& chip);
DetailCardSpec batteryHealth(const std::optional<BatterySnapshot>& battery);
DetailCardSpec batteryTemperature(const std::optional<BatterySnapshot>& battery, DisplayUnits units);
DetailCardSpec storage(const LiveSnapshot& snapshot);
DetailCardSpec volumes(const LiveSnapshot& snapshot);
DetailCardSpec sinceStartup(const LiveSnapshot& snapshot);
/// The Wi-Fi link; else what is known of the wired port in use (interface, address, link speed); else
/// "Wired or offline".
DetailCardSpec connection(const std::optional<WiFiLink>& wifi, const std::optional<WiredPort>& wired = std::nullopt);
/// A wired link speed: "100 Mb/s", "1 Gb/s", "2.5 Gb/s".
std::string wiredSpeed(std::int64_t megabits);

/// The two cards of a metric page, first and second; none for the Power page without a battery and for
/// the sections that are not metric pages.
std::vector<DetailCardSpec> forSection(Section section, const LiveSnapshot& snapshot, DisplayUnits units,
                                       const std::string& chip);

/// The widths of the performance and efficiency groups in a cores box `width` wide, 18 between them, so
/// that every core's column has the same width.
std::pair<double, double> coreGroupWidths(double width, std::size_t performance, std::size_t efficiency);
/// The height of a core's fill in its 54-point bar: 54 × load, at least 2 (a load that is not a number
/// gives 2).
double coreFillHeight(double load);
/// The widths of a split bar's segments in a bar `width` wide: each part's share less the 2-point gap,
/// never below 0. Negative or non-finite values count as 0.
std::vector<double> splitBarWidths(const std::vector<double>& values, double width);

/// The scale text of a page's hero graph: "100%" for CPU and GPU, the total memory in whole GB for
/// memory (halves away from zero; "100%" without memory figures), the graph's top as a rate for disk and
/// network (0 when there is none), empty for power.
std::string graphScale(Section section, const LiveSnapshot* snapshot, std::optional<double> graphTop,
                       DisplayUnits units);

} // namespace DetailCards

} // namespace tavrix::app
