#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/Palette.hpp"
#include "Vocabulary/Stat.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// What a metric's one-line reading shows: the big figure, its unit and a short line under it.
struct Reading {
    std::string value;
    std::string unit;
    std::string note;
    bool operator==(const Reading&) const = default;
};

/// The facts that the stats read beside the snapshot: display units, the machine's uptime, the open apps
/// (absent where the desktop cannot tell) and the number of screens.
struct StatContext {
    DisplayUnits units;
    std::string uptime = "–";
    std::optional<std::int64_t> openApps;
    std::int64_t displays = 0;
};

/// The seven live metrics, in the order every list shows them.
class Metric {
public:
    enum Kind { cpu, memory, gpu, power, disk, temperature, network };

    /// The tone of a status word; it picks the colours of its pill.
    enum class Tone { good, warning, neutral };

    struct Status {
        std::string text;
        Tone tone;
        bool operator==(const Status&) const = default;
    };

    constexpr Metric(Kind kind) : kind_(kind) {}
    constexpr operator Kind() const { return kind_; }

    static constexpr std::array<Kind, 7> allCases{cpu, memory, gpu, power, disk, temperature, network};
    /// The metric whose case name is `raw`, exactly.
    static std::optional<Metric> fromRawValue(std::string_view raw);

    /// The case name, as stored in settings keys.
    std::string_view rawValue() const;
    std::string_view title() const;
    std::string_view symbol() const;
    AdaptiveColor color() const;
    /// The upload line of network graphs, shared by all metrics.
    static AdaptiveColor uploadColor();

    /// The one-line reading of the metric in a snapshot.
    Reading reading(const LiveSnapshot& snapshot, DisplayUnits units) const;
    /// The scale label of a rate graph: "10 MB/s", "1.5 MB/s", "0 KB/s".
    static std::string graphLabel(double bytesPerSecond, DisplayUnits units);

    /// The one-word status with its tone; absent when the metric has nothing to say.
    std::optional<Status> status(const LiveSnapshot& snapshot) const;
    /// The labelled figures of the metric, in the order its cards show them.
    std::vector<Stat> stats(const LiveSnapshot& snapshot, const StatContext& context) const;
    /// The at most four figures of an Overview card.
    std::vector<Stat> overviewStats(const LiveSnapshot& snapshot, const StatContext& context) const;

private:
    Kind kind_;
};

/// The temperature text of a figure: value and unit with no blank ("52°C"), or "–" alone.
std::string temperatureText(std::optional<double> celsius, DisplayUnits units);
/// The level tint of a CPU temperature in Celsius: danger from 95, warning from 85.
std::optional<AdaptiveColor> temperatureTint(std::optional<double> celsius);

} // namespace tavrix::app
