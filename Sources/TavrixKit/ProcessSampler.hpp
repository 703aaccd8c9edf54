#pragma once

#include "TavrixKit/AppIdentity.hpp"

#include <cstdint>
#include <string>

namespace tavrix {

/// One process in one sample.
struct ProcessSample {
    std::int32_t pid = 0;
    std::string name;
    std::string path;
    double cpu = 0;             ///< fraction of one core since the previous sample
    std::uint64_t memory = 0;   ///< footprint in bytes
    std::uint64_t diskRead = 0; ///< bytes since the process started
    std::uint64_t diskWritten = 0;
    bool hasUsage = false;
    AppIdentity app;
    double diskReadRate = 0;
    double diskWriteRate = 0;
    std::int64_t threads = 0;

    bool operator==(const ProcessSample&) const = default;
};

} // namespace tavrix
