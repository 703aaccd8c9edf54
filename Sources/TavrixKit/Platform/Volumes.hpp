#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::platform {

/// The resource values of one volume; each is absent when the system leaves it out.
struct VolumeValues {
    std::optional<std::string> localizedName;
    std::optional<std::int64_t> totalCapacity;                      ///< bytes
    std::optional<std::int64_t> availableCapacityForImportantUsage; ///< bytes, including space the system can free
    std::optional<std::int64_t> availableCapacity;                  ///< bytes
    std::optional<bool> isInternal;
    std::optional<bool> isBrowsable;

    bool operator==(const VolumeValues&) const = default;
};

/// Volume values and the list of mounted volumes.
class Volumes {
public:
    virtual ~Volumes() = default;

    /// The values of the volume that holds `path`; absent when the request fails.
    virtual std::optional<VolumeValues> values(const std::filesystem::path& path) = 0;

    /// The mount points of the mounted volumes, hidden ones left out, in the order the system lists them;
    /// absent when there is no list.
    virtual std::optional<std::vector<std::filesystem::path>> mountedVolumes() = 0;
};

/// The running system's volumes (the Linux backend over "/").
Volumes& systemVolumes();

} // namespace tavrix::platform
