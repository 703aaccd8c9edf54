#pragma once

#include "TavrixKit/Platform/TemperatureSensors.hpp"

#include <memory>

namespace tavrix::test {

/// Sensors with names and temperatures a test sets; records which sensors were read, in order.
class FakeTemperatureSensors final : public platform::TemperatureSensors {
public:
    struct State {
        std::vector<std::optional<std::string>> names;
        std::vector<std::optional<double>> celsius; ///< by listing index; absent = no event
        std::vector<std::size_t> reads;
    };

    explicit FakeTemperatureSensors(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::vector<std::optional<std::string>> productNames() override { return state_->names; }
    std::optional<double> temperature(std::size_t index) override {
        state_->reads.push_back(index);
        if (index >= state_->celsius.size()) return std::nullopt;
        return state_->celsius[index];
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace tavrix::test
