/*
 * Answers battery and power-source queries from two optionals that start absent, so both reads
 * report nothing until a test fills them; an empty list still counts as an answer.
 */
#pragma once

#include "TavrixKit/Platform/PowerSources.hpp"

namespace tavrix::test {

/// Power sources whose answers a test sets directly.
class FakePowerSources final : public platform::PowerSources {
public:
    std::optional<platform::PowerProperties> battery;
    std::optional<std::vector<platform::PowerProperties>> descriptions;

    std::optional<platform::PowerProperties> smartBattery() override { return battery; }
    std::optional<std::vector<platform::PowerProperties>> powerSourceDescriptions() override { return descriptions; }
};

} // namespace tavrix::test
