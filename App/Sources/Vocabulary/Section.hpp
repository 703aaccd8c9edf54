#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Palette.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::app {

/// The ten pages of the app. The raw value (the case name) is what settings store.
class Section {
public:
    enum Kind { overview, cpu, memory, gpu, power, disk, network, sound, bluetooth, insights };

    constexpr Section(Kind kind) : kind_(kind) {}
    constexpr operator Kind() const { return kind_; }

    static constexpr std::array<Kind, 10> allCases{overview, cpu,     memory, gpu,       power,
                                                   disk,     network, sound,  bluetooth, insights};
    /// The section whose case name equals `raw` exactly (case-sensitive).
    static std::optional<Section> fromRawValue(std::string_view raw);

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    std::string_view symbol() const;
    AdaptiveColor color() const;
    std::optional<Metric> metric() const;

    /// The short live figure beside the page name in the sidebar; empty means nothing to show.
    std::string sidebarValue(const LiveSnapshot* snapshot, const BluetoothSnapshot* devices, DisplayUnits units) const;

private:
    Kind kind_;
};

} // namespace tavrix::app
