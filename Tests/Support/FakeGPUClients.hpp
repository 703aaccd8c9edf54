#pragma once

#include "TavrixKit/Platform/GPUClients.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrix::test {

/// Accelerator clients as the Mac's registry lists them: `accelerators` holds one list of client property
/// dictionaries per accelerator, walked by the same code as real registry data.
class FakeGPUClients final : public platform::GPUClients {
public:
    nlohmann::json accelerators = nlohmann::json::array();
    int reads = 0;

    platform::GPUTimes gpuTime() override {
        ++reads;
        return platform::gpuTimeFromAccelerators(accelerators);
    }

    /// The properties of one client: its creator text and one "AppUsage" entry per time given.
    static nlohmann::json client(const std::string& creator, const std::vector<std::uint64_t>& times) {
        nlohmann::json usage = nlohmann::json::array();
        for (auto t : times)
            usage.push_back({{"accumulatedGPUTime", t}});
        return {{"IOUserClientCreator", creator}, {"AppUsage", usage}};
    }

    /// One accelerator with a single client for `pid` that has used `time` nanoseconds.
    void set(std::int32_t pid, std::uint64_t time) {
        accelerators = nlohmann::json::array({nlohmann::json::array({client("pid " + std::to_string(pid), {time})})});
    }
};

} // namespace tavrix::test
