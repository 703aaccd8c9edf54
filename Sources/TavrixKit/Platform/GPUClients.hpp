#pragma once

// GPU time per process, as the GPU drivers count it per client.
//
// A registry of accelerators lists each one's user clients as property dictionaries: a client names the
// process that created it ("IOUserClientCreator" = "pid 123, name") and carries "AppUsage" entries with an
// "accumulatedGPUTime" in nanoseconds. `gpuTimeFromAccelerators` walks such dictionaries (JSON objects stand
// in for them). The Linux backend (LinuxGPUClients) reads DRM fdinfo and answers the same question:
// cumulative GPU nanoseconds per process.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tavrix::platform {

/// Cumulative GPU time per process identifier, in nanoseconds.
using GPUTimes = std::unordered_map<std::int32_t, std::uint64_t>;

/// The GPU drivers' per-client statistics, summed per process.
class GPUClients {
public:
    virtual ~GPUClients() = default;

    /// Cumulative GPU nanoseconds of every process that holds a GPU client (a process with several clients on
    /// several GPUs gets the sum of all of them). Empty when no client is visible.
    virtual GPUTimes gpuTime() = 0;
};

/// a + b, stopping at the largest value instead of wrapping.
inline std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

/// The process of an accelerator client, from its creator text "pid 123, name": the run of digits right after
/// "pid ", as a decimal process identifier. Absent when the text does not begin with "pid ", the run is empty or
/// the number does not fit.
inline std::optional<std::int32_t> creatorPID(std::string_view creator) {
    constexpr std::string_view prefix = "pid ";
    if (creator.substr(0, prefix.size()) != prefix) return std::nullopt;
    creator.remove_prefix(prefix.size());
    std::size_t digits = 0;
    while (digits < creator.size() && creator[digits] >= '0' && creator[digits] <= '9')
        ++digits;
    if (digits == 0) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        value = value * 10 + (creator[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

/// The GPU time of one client: the sum of "accumulatedGPUTime" over its "AppUsage" entries (entries without a
/// non-negative integer there add nothing). Absent when "AppUsage" is not a list of dictionaries.
inline std::optional<std::uint64_t> clientGPUTime(const nlohmann::json& properties) {
    if (!properties.is_object()) return std::nullopt;
    auto usage = properties.find("AppUsage");
    if (usage == properties.end() || !usage->is_array()) return std::nullopt;
    for (const auto& entry : *usage)
        if (!entry.is_object()) return std::nullopt;
    std::uint64_t sum = 0;
    for (const auto& entry : *usage) {
        auto time = entry.find("accumulatedGPUTime");
        if (time == entry.end()) continue;
        if (time->is_number_unsigned()) {
            sum = saturatingAdd(sum, time->get<std::uint64_t>());
        } else if (time->is_number_integer() && time->get<std::int64_t>() >= 0) {
            sum = saturatingAdd(sum, static_cast<std::uint64_t>(time->get<std::int64_t>()));
        }
    }
    return sum;
}

/// The accelerators' clients summed per process. `accelerators` is a list with one element per accelerator:
/// the list of its children's property dictionaries. An accelerator whose children could not be listed (anything
/// but a list) is skipped, and so is a child whose properties could not be read (anything but a dictionary),
/// whose "IOUserClientCreator" does not name a process, or whose "AppUsage" is not a list of dictionaries.
inline GPUTimes gpuTimeFromAccelerators(const nlohmann::json& accelerators) {
    GPUTimes times;
    if (!accelerators.is_array()) return times;
    for (const auto& children : accelerators) {
        if (!children.is_array()) continue;
        for (const auto& properties : children) {
            if (!properties.is_object()) continue;
            auto creator = properties.find("IOUserClientCreator");
            if (creator == properties.end() || !creator->is_string()) continue;
            auto pid = creatorPID(creator->get_ref<const std::string&>());
            if (!pid) continue;
            auto time = clientGPUTime(properties);
            if (!time) continue;
            auto& total = times[*pid];
            total = saturatingAdd(total, *time);
        }
    }
    return times;
}

} // namespace tavrix::platform
