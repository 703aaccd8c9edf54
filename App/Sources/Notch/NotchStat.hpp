#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/Metric.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// The figures that can stand beside the notch or on its opened panel, with their texts, fill fractions,
/// scale labels and the apps that use the most of each.
class NotchStat {
public:
    enum Kind { cpu, memory, battery, gpu, disk, download, temperature };

    /// One app of a figure's ranking: its value text and its share of the whole (0…1).
    struct RankedApp {
        AppUsage app;
        std::string value;
        double share = 0;
        bool operator==(const RankedApp&) const = default;
    };

    constexpr NotchStat(Kind kind) : kind_(kind) {}
    constexpr operator Kind() const { return kind_; }

    static constexpr std::array<Kind, 7> allCases{cpu, memory, battery, gpu, disk, download, temperature};
    /// The figure named exactly `raw` ("cpu" … "temperature"); nothing for any other text.
    static std::optional<NotchStat> fromRawValue(std::string_view raw);

    std::string_view rawValue() const;
    /// The title of the figure on the opened panel ("CPU", "Memory", …).
    std::string_view title() const;
    /// The metric whose colour the figure's bar takes.
    Metric metric() const;

    /// The figure as a number text and a unit text.
    Figure value(const LiveSnapshot& snapshot, DisplayUnits units) const;
    /// How full the figure's ring or bar is; nothing when the figure is missing or has no scale.
    std::optional<double> fraction(const LiveSnapshot& snapshot) const;
    /// The label of the top of the figure's scale; `top` is the download graph's ceiling in bytes per second.
    std::string maxLabel(const LiveSnapshot& snapshot, std::optional<double> top, DisplayUnits units) const;
    /// Up to three apps that use the most of the figure, largest first.
    std::vector<RankedApp> apps(const LiveSnapshot& snapshot, DisplayUnits units) const;

private:
    Kind kind_;
};

} // namespace tavrix::app
