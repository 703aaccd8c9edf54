/*
 * Turns cumulative per-core tick counters into shares of the time between two calls. sample()
 * subtracts previous_ from the new counters core by core, adds up the differences for the whole
 * machine, and keeps the new counters for the next call.
 */
#include "TavrixKit/Readers/CPUSampler.hpp"

#include "TavrixKit/Readers/SystemValues.hpp"

namespace tavrix {

CPUSampler::CPUSampler(platform::CPUTicks& ticks, platform::SystemValues& values) : ticks_(ticks), values_(values) {}

std::optional<CPUSnapshot> CPUSampler::sample() {
    auto current = ticks_.perCoreTicks();
    if (!current) return std::nullopt;

    // A first reading, or a change in the number of cores, counts from zero: the shares since boot.
    if (previous_.size() != current->size()) previous_.assign(current->size(), platform::CoreTicks{});

    // The counters wrap at 2^32; unsigned 32-bit subtraction gives the right delta across a wrap.
    auto delta = [](std::uint32_t now, std::uint32_t before) -> std::uint64_t {
        // With before = 4294967290 and now = 10 the result is 16.
        return static_cast<std::uint32_t>(now - before);
    };

    CPUSnapshot snapshot;
    snapshot.perCore.reserve(current->size());
    std::uint64_t user = 0, system = 0, idle = 0, all = 0;
    for (std::size_t i = 0; i < current->size(); ++i) {
        const auto& now = (*current)[i];
        const auto& before = previous_[i];
        std::uint64_t dUser = delta(now.user, before.user);
        std::uint64_t dNice = delta(now.nice, before.nice);
        std::uint64_t dSystem = delta(now.system, before.system);
        std::uint64_t dIdle = delta(now.idle, before.idle);
        std::uint64_t busy = dUser + dNice + dSystem;
        std::uint64_t coreAll = busy + dIdle;
        // A core without elapsed ticks reports 0 instead of dividing by zero; 30 busy and 70 idle
        // ticks give 0.3.
        snapshot.perCore.push_back(coreAll > 0 ? static_cast<double>(busy) / static_cast<double>(coreAll) : 0.0);
        user += dUser + dNice;
        system += dSystem;
        idle += dIdle;
        all += coreAll;
    }
    // Stored before the check below, so the next call measures from this reading even if this one
    // returns nothing.
    previous_ = std::move(*current);

    if (all == 0) return std::nullopt;

    // Load averages and core counts that cannot be read become 0 and do not fail the sample.
    auto load = ticks_.loadAverage().value_or(std::array<double, 3>{0, 0, 0});
    snapshot.loadAverage = {load[0], load[1], load[2]};
    snapshot.performanceCores = sysctlInt("hw.perflevel0.logicalcpu", values_).value_or(0);
    snapshot.efficiencyCores = sysctlInt("hw.perflevel1.logicalcpu", values_).value_or(0);
    snapshot.user = static_cast<double>(user) / static_cast<double>(all);
    snapshot.system = static_cast<double>(system) / static_cast<double>(all);
    snapshot.idle = static_cast<double>(idle) / static_cast<double>(all);
    return snapshot;
}

} // namespace tavrix
