// The GPU, volume and block-storage readers over a tree written from the input (see FixtureTree.hpp):
// /sys/class/drm cards, /proc/diskstats with /sys/block, and /proc/self/mountinfo with the block devices,
// labels and models behind each mount.
#include "FixtureTree.hpp"
#include "FuzzCheck.hpp"

#include "TavrixKit/Platform/Linux/LinuxAccelerators.hpp"
#include "TavrixKit/Platform/Linux/LinuxBlockStorage.hpp"
#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Platform/Linux/LinuxVolumes.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tavrix;
using namespace tavrix::platform;

namespace {

// Checks that each service carries a full set of statistics. at() throws on a missing key, so an
// absent field ends the run just as a failed check does.
void checkAccelerators(const std::filesystem::path& root) {
    LinuxAccelerators accelerators(root);
    // A class this backend does not serve gives an empty list, not an absent one.
    require(accelerators.matching("IOBlockStorageDriver")->empty());
    auto services = accelerators.matching("IOAccelerator");
    require(services.has_value());
    // An upper bound only: entries of the folder may yield no service, but none may yield two.
    require(services->size() <= sysfs::entries(root / "sys/class/drm").size());
    for (const auto& service : *services) {
        require(service.has_value());
        const auto& statistics = service->at("PerformanceStatistics");
        auto busy = statistics.at("Device Utilization %").get<std::int64_t>();
        require(busy >= 0 && busy <= 100);
        require(statistics.at("In use system memory").is_number_unsigned());
        require(statistics.at("Alloc system memory").is_number_unsigned());
    }
}

void checkBlockStorage(const std::filesystem::path& root) {
    LinuxBlockStorage storage(root);
    require(storage.matching("IOAccelerator")->empty());
    auto services = storage.matching("IOBlockStorageDriver");
    auto text = linux_text::readFile(root / "proc/diskstats");
    // The list is absent exactly when diskstats can't be read; a readable file without usable
    // disks gives an empty list.
    require(services.has_value() == text.has_value());
    if (!services) return;
    // Devices may be left out of the services, but no more may appear than the file has parsed
    // rows.
    require(services->size() <= parseDiskstats(*text).size());
    for (const auto& service : *services) {
        require(service.has_value());
        require(service->at("Statistics").at("Bytes (Read)").is_number_unsigned());
    }
}

// Compares the volumes with a separate parse of the same mountinfo, then asks for the values of
// each one and of two fixed paths.
void checkVolumes(const std::filesystem::path& root) {
    // The space of a path comes from its length, so that it never depends on the machine.
    LinuxVolumes volumes(root, [](const std::filesystem::path& path) -> std::optional<VolumeSpace> {
        // A path of 20 characters gets 81920 bytes in total and 20 available; one of 7, 14 or 21
        // characters has no space at all, which covers the failing case. Available stays below
        // total.
        auto length = static_cast<std::int64_t>(path.native().size());
        if (length % 7 == 0) return std::nullopt;
        return VolumeSpace{.total = length * 4096, .available = length};
    });
    auto paths = volumes.mountedVolumes();
    auto text = linux_text::readFile(root / "proc/self/mountinfo");
    require(paths.has_value() == text.has_value());
    if (!paths) return;
    auto mounts = volumeMounts(parseMountinfo(*text));
    // Equal sizes come first, since the loop below indexes both lists. Together they require the
    // same mount points in the same order.
    require(paths->size() == mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i)
        require((*paths)[i] == mounts[i].mountPoint);

    // The fixed paths are asked for even when the tree has no mounts, so a lookup without a
    // matching volume is covered too.
    std::vector<std::filesystem::path> asked(paths->begin(), paths->end());
    asked.emplace_back("/");
    asked.emplace_back("/home/user/Documents");
    for (const auto& path : asked) {
        auto values = volumes.values(path);
        // Absent values are allowed, but once present they must hold all three capacities.
        if (!values) continue;
        require(values->totalCapacity && values->availableCapacity && values->availableCapacityForImportantUsage);
        require(values->availableCapacity == values->availableCapacityForImportantUsage);
        if (values->localizedName) require(!values->localizedName->empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FixtureTree tree(std::string_view(reinterpret_cast<const char*>(data), size));
    checkAccelerators(tree.root());
    checkBlockStorage(tree.root());
    checkVolumes(tree.root());
    return 0;
}
