#include "TavrixKit/Platform/Linux/LinuxBlockStorage.hpp"

#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>

namespace tavrix::platform {

using namespace linux_text;

std::vector<DiskCounters> parseDiskstats(std::string_view text) {
    std::vector<DiskCounters> disks;
    forEachLine(text, [&](std::string_view line) {
        std::string_view rest = line;
        // major minor name reads merged sectors-read ms-reading writes merged sectors-written ...
        std::string_view field[10];
        for (auto& f : field)
            f = nextToken(rest);
        if (field[9].empty()) return;
        auto read = parseU64(field[5]);
        auto written = parseU64(field[9]);
        if (!parseU64(field[0]) || !parseU64(field[1]) || !read || !written) return;
        disks.push_back(DiskCounters{.name = std::string(field[2]), .sectorsRead = *read, .sectorsWritten = *written});
    });
    return disks;
}

LinuxBlockStorage::LinuxBlockStorage(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::vector<std::optional<Properties>>> LinuxBlockStorage::matching(std::string_view className) {
    std::vector<std::optional<Properties>> services;
    if (className != "IOBlockStorageDriver") return services;
    auto text = readFile(rooted(root_, "/proc/diskstats"));
    if (!text) return std::nullopt;
    for (const auto& disk : parseDiskstats(*text)) {
        // sysfs spells a "/" in a device name as "!".
        std::string sysName = disk.name;
        std::replace(sysName.begin(), sysName.end(), '/', '!');
        if (sysName == "." || sysName == "..") continue;
        if (!isPhysicalDisk(sysName)) continue;
        services.push_back(Properties{
            {"Statistics", {{"Bytes (Read)", disk.sectorsRead * 512}, {"Bytes (Write)", disk.sectorsWritten * 512}}}});
    }
    return services;
}

bool LinuxBlockStorage::isPhysicalDisk(const std::string& sysName) {
    // A name keeps its kind (sda is a disk, sda1 a partition, loop0 a loop device), so the answer is kept.
    std::lock_guard lock(mutex_);
    auto it = physical_.find(sysName);
    if (it == physical_.end())
        it = physical_.emplace(sysName, sysfs::exists(rooted(root_, "/sys/block") / sysName / "device")).first;
    return it->second;
}

Registry& systemBlockStorage() {
    static LinuxBlockStorage storage;
    return storage;
}

} // namespace tavrix::platform
