#pragma once

#include "TavrixKit/Platform/Volumes.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

namespace platform {
class Registry;
Registry& systemBlockStorage();
} // namespace platform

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

/// Disk byte counters, one volume's space and the mounted volumes. Keeps no state.
namespace DiskReader {

/// The summed byte counters of every block-storage driver and, when `includeFreeSpace` is set, the space and
/// name of the volume holding `volume`. Never fails: missing figures stay 0 or absent.
DiskSnapshot read(const std::filesystem::path& volume, bool includeFreeSpace,
                  platform::Registry& storage = platform::systemBlockStorage(),
                  platform::Volumes& volumes = platform::systemVolumes());

/// The mounted volumes in the order the system lists them; volumes that cannot be read, are not browsable,
/// have no capacity or no available figure are left out.
std::vector<VolumeInfo> volumes(platform::Volumes& volumes = platform::systemVolumes());

} // namespace DiskReader

} // namespace tavrix
