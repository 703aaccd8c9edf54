#pragma once

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <map>
#include <string>

namespace tavrix::test {

/// Settings held in a map: enough for the formatters, which read raw values.
class MapSettings final : public SettingsStore {
public:
    std::optional<Value> value(std::string_view key) const override {
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void set(std::string_view key, Value value) override { values_[std::string(key)] = std::move(value); }
    void remove(std::string_view key) override { values_.erase(std::string(key)); }
    Subscription observe(std::string_view, Observer) override { return {}; }

private:
    std::map<std::string, Value> values_;
};

} // namespace tavrix::test
