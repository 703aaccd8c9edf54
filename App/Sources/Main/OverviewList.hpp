#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/Metric.hpp"

#include <string>

namespace tavrix::app {

/// The list layout of the Overview page: what each row says beside its figures.
struct OverviewList {
    /// The row's top text: the app that uses the most of the metric ("Top: Editor 12.3%"), or another fact
    /// when none stands out (GPU "Idle", the battery's health, the bytes received since restart). May be empty.
    static std::string top(Metric metric, const LiveSnapshot& snapshot, DisplayUnits units);
};

} // namespace tavrix::app
