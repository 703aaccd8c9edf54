#pragma once

#include "TavrixKit/Platform/Registry.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrix::platform {

/// One line of /proc/diskstats: the device's name and its sector counters (512-byte sectors, whatever the
/// device's own sector size).
struct DiskCounters {
    std::string name;
    std::uint64_t sectorsRead = 0;
    std::uint64_t sectorsWritten = 0;

    bool operator==(const DiskCounters&) const = default;
};

/// Every well-formed line of /proc/diskstats, in file order; lines with fewer than ten fields or a counter
/// that is not a number are left out.
std::vector<DiskCounters> parseDiskstats(std::string_view text);

/// Block-storage drivers from /proc/diskstats: one "IOBlockStorageDriver" service per whole physical disk,
/// that is a disk with a /sys/block/NAME/device link. Partitions (not in /sys/block), loop, ram, zram, and
/// device-mapper or md devices (no device link) are left out, so every byte is counted once, on the disk that
/// moved it. Properties: {"Statistics": {"Bytes (Read)": sectors read × 512, "Bytes (Write)": sectors written
/// × 512}}. Other class names match no service.
class LinuxBlockStorage final : public Registry {
public:
    explicit LinuxBlockStorage(std::filesystem::path root = "/");

    std::optional<std::vector<std::optional<Properties>>> matching(std::string_view className) override;

private:
    bool isPhysicalDisk(const std::string& sysName);

    std::filesystem::path root_;
    std::mutex mutex_;
    std::unordered_map<std::string, bool> physical_;
};

} // namespace tavrix::platform
