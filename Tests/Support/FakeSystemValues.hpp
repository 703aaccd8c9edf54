/*
 * Serves system values by name from a map of raw values. The setters encode typed numbers into it,
 * and read() looks them up, giving nothing for a name that was not set.
 */
#pragma once

#include "TavrixKit/Platform/SystemValues.hpp"

#include <map>
#include <string>

namespace tavrix::test {

/// Named system values a test sets directly, with their exact byte lengths.
class FakeSystemValues final : public platform::SystemValues {
public:
    std::map<std::string, platform::RawValue, std::less<>> values;

    void setInt32(const std::string& name, std::int32_t value) { values[name] = platform::rawValue(value); }
    void setInt64(const std::string& name, std::int64_t value) { values[name] = platform::rawValue(value); }
    // Needs used <= total, since the available part is an unsigned difference that would wrap: 100
    // total with 30 used gives 70.
    void setSwap(std::uint64_t total, std::uint64_t used) {
        values["vm.swapusage"] = platform::rawValue(platform::SwapUsageRecord{
            .total = total, .available = total - used, .used = used, .pageSize = 16384, .encrypted = 1});
    }

    std::optional<platform::RawValue> read(std::string_view name) override {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

} // namespace tavrix::test
