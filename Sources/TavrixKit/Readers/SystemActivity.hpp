/*
 * Declares the record that pairs a busy system process with a plain description of its work.
 */
#pragma once

#include "TavrixKit/Readers/ProcessSampler.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// Unusual work of a system process, described in plain words.
struct SystemActivity {
    // Must stay declared before `description`, because members are initialised in this order and
    // the constructor derives the description from it.
    std::string process;
    std::string description;
    double cpu = 0;

    static constexpr double unusualCPU = 0.6;

    SystemActivity() = default;
    SystemActivity(std::string process, double cpu);

    static std::string describe(std::string_view process);
    static std::optional<SystemActivity> unusual(const std::vector<ProcessSample>& processes);

    bool operator==(const SystemActivity&) const = default;
};

} // namespace tavrix
