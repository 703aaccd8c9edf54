#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix::app {

/// The rules of the storage bar: the fraction of a volume in use, its label and how much of the bar it fills.
struct StorageBar {
    /// 1 − available ÷ max(capacity, 1); absent when either figure is missing (a volume that reports no blocks
    /// reads full).
    static std::optional<double> used(std::optional<std::int64_t> available, std::optional<std::int64_t> capacity);
    /// "%.0f%% used" of the fraction; a single space when it is absent, so the line keeps its height.
    static std::string label(std::optional<double> used);
    /// The filled share of the bar: the fraction clamped to 0…1, 0 when absent or not a number.
    static double fill(std::optional<double> used);
};

} // namespace tavrix::app
