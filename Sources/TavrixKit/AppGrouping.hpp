#pragma once

#include "TavrixKit/AppIdentity.hpp"
#include "TavrixKit/ProcessSampler.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrix {

/// The processes of one identity, with their CPU and memory summed.
struct AppGroup {
    AppIdentity identity;
    std::string name;
    std::vector<ProcessSample> processes;
    double cpu = 0;
    std::uint64_t memory = 0;

    AppGroup() = default;
    AppGroup(AppIdentity identity, std::string name, std::vector<ProcessSample> processes);

    /// Replaces the processes and recomputes `cpu` and `memory`.
    void setProcesses(std::vector<ProcessSample> list);

    std::uint64_t diskRead() const;
    std::uint64_t diskWritten() const;
    /// Processes whose usage could not be read.
    std::int64_t hiddenCount() const;
};

} // namespace tavrix
