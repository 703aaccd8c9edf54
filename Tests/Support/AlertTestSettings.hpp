#pragma once

#include "TavrixKit/SettingsStore.hpp"

#include <map>
#include <string>

namespace tavrix::test {

/// A bare in-memory settings store for the alert tests: values and removals only, no observers.
class AlertTestSettings final : public SettingsStore {
public:
    std::optional<Value> value(std::string_view key) const override {
        auto found = values_.find(std::string(key));
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }
    void set(std::string_view key, Value value) override { values_[std::string(key)] = std::move(value); }
    void remove(std::string_view key) override { values_.erase(std::string(key)); }
    Subscription observe(std::string_view, Observer) override { return {}; }

private:
    std::map<std::string, Value> values_;
};

} // namespace tavrix::test
