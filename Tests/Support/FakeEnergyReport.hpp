#pragma once

#include "TavrixKit/Platform/EnergyReport.hpp"

#include <memory>

namespace tavrix::test {

/// Energy counters a test sets before each sample; absent `channels` makes the sample fail.
class FakeEnergyReport final : public platform::EnergyReport {
public:
    struct State {
        std::optional<std::vector<platform::EnergyChannel>> channels;
    };

    explicit FakeEnergyReport(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::optional<std::vector<platform::EnergyChannel>> sample() override { return state_->channels; }

private:
    std::shared_ptr<State> state_;
};

} // namespace tavrix::test
