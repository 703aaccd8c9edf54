/*
 * Adds up the byte counters found in the storage drivers' property sets and, when asked, looks up
 * the space and name of one volume; a second entry point lists the mounted volumes. Both get their
 * data through the platform objects passed in. The counters are gathered before the volume is
 * queried, so a volume that cannot be read still leaves them in the result. Volume names go
 * through validText on their way out.
 */
#include "TavrixKit/Readers/DiskReader.hpp"

#include "TavrixKit/Readers/IORegistry.hpp"
#include "TavrixKit/Readers/SystemValues.hpp"

#include <limits>

namespace tavrix::DiskReader {

namespace {

/// The last component of a path as a file URL names it: "/" for the root, trailing slashes ignored.
std::string lastPathComponent(const std::filesystem::path& path) {
    // Stripping stops at one character, so the root survives as "/" instead of becoming empty
    // text. "/media/stick/" gives "stick".
    std::string text = path.generic_string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (text == "/") return text;
    auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

/// Names come from outside (a stick's label, a disk's firmware): hand them on as valid UTF-8.
std::string validText(const std::string& text) {
    return stringFromCBuffer(std::span<const char>(text));
}

/// important − plain, not below 0 (and held to the 64-bit range).
std::int64_t purgeableSpace(std::int64_t important, std::int64_t plain) {
    // The builtin returns true when the difference does not fit in 64 bits; the comparison then
    // tells which end was passed. Otherwise 80 and 50 give 30, while 50 and 80 give 0.
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(important, plain, &difference))
        return important > plain ? std::numeric_limits<std::int64_t>::max() : 0;
    return difference > 0 ? difference : 0;
}

} // namespace

DiskSnapshot read(const std::filesystem::path& volume, bool includeFreeSpace, platform::Registry& storage,
                  platform::Volumes& volumes) {
    DiskSnapshot snapshot;
    if (auto drivers = storage.matching("IOBlockStorageDriver")) {
        for (const auto& properties : *drivers) {
            // An entry can be absent or not a dictionary; skipping it keeps the counters of the
            // other drivers.
            if (!properties || !properties->is_object()) continue;
            auto statistics = properties->find("Statistics");
            if (statistics == properties->end() || !statistics->is_object()) continue;
            snapshot.bytesRead += IORegistry::uint64(*statistics, "Bytes (Read)").value_or(0);
            if (auto written = IORegistry::uint64(*statistics, "Bytes (Write)")) snapshot.bytesWritten += *written;
        }
    }
    // Without the space request the volume is not queried at all, and the four optional fields
    // stay absent.
    if (!includeFreeSpace) return snapshot;

    auto values = volumes.values(volume);
    if (!values) return snapshot;
    snapshot.capacity = values->totalCapacity;
    snapshot.available = values->availableCapacityForImportantUsage;
    if (values->localizedName) snapshot.name = validText(*values->localizedName);
    // Both figures are needed: with one missing, purgeable stays absent, which a caller can tell
    // apart from a true 0.
    if (values->availableCapacityForImportantUsage && values->availableCapacity)
        snapshot.purgeable = purgeableSpace(*values->availableCapacityForImportantUsage, *values->availableCapacity);
    return snapshot;
}

std::vector<VolumeInfo> volumes(platform::Volumes& volumes) {
    std::vector<VolumeInfo> result;
    auto mounted = volumes.mountedVolumes();
    if (!mounted) return result;
    for (const auto& path : *mounted) {
        auto values = volumes.values(path);
        if (!values) continue;
        // Comparing with false, not negating, lets an optional without a value pass: only a stated
        // "not browsable" drops the volume.
        if (values->isBrowsable == false) continue;
        // Listed volumes therefore have a capacity above 0, and a caller can divide by it.
        if (!values->totalCapacity || *values->totalCapacity <= 0) continue;
        if (!values->availableCapacity) continue;
        // The available figure here is the plain one, while read() reports the one for important
        // usage, so the two can differ for the same volume. The path's last component stands in
        // only for an absent name, not for an empty one.
        result.push_back(VolumeInfo{
            .name = validText(values->localizedName.value_or(lastPathComponent(path))),
            .path = path.string(),
            .capacity = *values->totalCapacity,
            .available = *values->availableCapacity,
            .isInternal = values->isInternal.value_or(false),
        });
    }
    return result;
}

} // namespace tavrix::DiskReader
