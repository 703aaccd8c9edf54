#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix {

/// Cumulative disk byte counters and the start-up volume's space.
struct DiskSnapshot {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    std::optional<std::int64_t> capacity;
    std::optional<std::int64_t> available; ///< available for important usage
    std::optional<std::int64_t> purgeable; ///< important-usage available minus plain available, not below 0
    std::optional<std::string> name;

    bool operator==(const DiskSnapshot&) const = default;
};

/// One mounted volume; identified by its path.
struct VolumeInfo {
    std::string name;
    std::string path;
    std::int64_t capacity = 0;
    std::int64_t available = 0;
    bool isInternal = false;

    const std::string& id() const { return path; }
    bool operator==(const VolumeInfo&) const = default;
};

} // namespace tavrix
