#pragma once

#include "TavrixKit/Platform/CPUTicks.hpp"

namespace tavrix::test {

/// Tick counters and load averages a test sets directly.
class FakeCPUTicks final : public platform::CPUTicks {
public:
    std::optional<std::vector<platform::CoreTicks>> ticks;
    std::optional<std::array<double, 3>> load;

    std::optional<std::vector<platform::CoreTicks>> perCoreTicks() override { return ticks; }
    std::optional<std::array<double, 3>> loadAverage() override { return load; }
};

} // namespace tavrix::test
