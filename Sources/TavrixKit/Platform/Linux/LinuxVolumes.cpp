/*
 * Answers which mounts count as volumes and what the volume holding a path is like: its space,
 * name and whether it is internal. Mountinfo text is parsed into MountEntry values, which are
 * either filtered into the volume list or searched for the mount that holds the path. For that
 * mount, BlockDevices follows the device number or source into /sys to reach the physical disk,
 * from which the model and the internal flag are read. The root folder is put before the system
 * paths that are read, while mount points are compared without it.
 */
#include "TavrixKit/Platform/Linux/LinuxVolumes.hpp"

#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <limits>
#include <set>
#include <sys/statvfs.h>
#include <utility>

namespace tavrix::platform {

using namespace linux_text;

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The character after the folder must be a slash, so "/boot" covers "/boot/efi" but not
// "/bootleg". The root is handled apart because it already ends in that slash.
bool isUnder(std::string_view path, std::string_view folder) {
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

bool isHidden(std::string_view mountPoint) {
    return isUnder(mountPoint, "/boot") || isUnder(mountPoint, "/efi") || mountPoint.starts_with("/snap/") ||
           mountPoint.starts_with("/var/lib/snapd/");
}

// Saturates at the largest signed 64-bit value, both when the unsigned product overflows and when
// it merely exceeds the signed range.
std::int64_t bytes(std::uint64_t count, std::uint64_t size) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(count, size, &product) || product > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(product);
}

// Trailing slashes go first, so "/mnt/data/" gives "data" rather than an empty name; the root and
// an empty text both give "/".
std::string lastComponent(const std::string& mountPoint) {
    std::string_view text = mountPoint;
    while (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    if (text == "/" || text.empty()) return "/";
    auto slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

/// What /sys tells about the block device behind a mount.
struct DeviceFacts {
    std::string name;           ///< the device as /sys names it ("nvme0n1p2", "dm-0")
    std::filesystem::path disk; ///< the whole physical disk's folder in /sys/devices
};

class BlockDevices {
public:
    explicit BlockDevices(const std::filesystem::path& root) : root_(root) {}

    // Looks the device up by its number first and by its source name second. Major 0 marks an
    // anonymous device, which has no entry under /sys/dev/block, so that lookup is skipped.
    std::optional<DeviceFacts> facts(const MountEntry& mount) const {
        std::optional<std::filesystem::path> folder;
        if (mount.major != 0)
            folder = sysfs::resolved(rooted(root_, "/sys/dev/block") /
                                     (std::to_string(mount.major) + ":" + std::to_string(mount.minor)));
        if (!folder && mount.source.starts_with("/dev/")) {
            // A filesystem on an anonymous device (btrfs): its source names the block device.
            std::string name = std::filesystem::path(mount.source).filename().string();
            if (!name.empty() && name != "." && name != "..")
                folder = sysfs::resolved(rooted(root_, "/sys/class/block") / name);
        }
        if (!folder) return std::nullopt;
        // Both members start at the mounted device, but only the disk moves in the loop below; the
        // name must stay as it is because label() compares it with the targets of the label links.
        DeviceFacts facts{.name = folder->filename().string(), .disk = *folder};
        // Up to a partition's disk, and down through device-mapper and md devices to the disk under them.
        for (int depth = 0; depth < 8; ++depth) {
            // The kernel puts a "partition" file only in a partition's folder, which lies inside
            // its disk's folder. For a dm-0 on nvme0n1p2, the first pass goes down to nvme0n1p2,
            // the second up to nvme0n1, and the third finds no slaves and stops. The limit of 8
            // passes bounds the walk.
            if (sysfs::exists(facts.disk / "partition")) {
                facts.disk = facts.disk.parent_path();
                continue;
            }
            auto slaves = sysfs::entries(facts.disk / "slaves");
            if (slaves.empty()) break;
            // With several devices underneath, only the first listed one is followed, so the model
            // and the internal flag describe that member alone.
            auto below = sysfs::resolved(slaves.front());
            if (!below) break;
            facts.disk = *below;
        }
        return facts;
    }

    std::optional<std::string> label(const std::string& deviceName) const {
        for (const auto& link : sysfs::entries(rooted(root_, "/dev/disk/by-label"))) {
            // The link's name is the escaped label and its target is the device, so the comparison
            // uses the target and the result comes from the name.
            if (sysfs::linkTargetName(link) != deviceName) continue;
            std::string label = unescapeUdevName(link.filename().string());
            if (!label.empty()) return label;
        }
        return std::nullopt;
    }

    static std::optional<std::string> model(const DeviceFacts& facts) {
        auto model = readLine(facts.disk / "device" / "model");
        if (!model || model->empty()) return std::nullopt;
        return model;
    }

    // A missing or unreadable "removable" file does not equal 1, so such a disk goes on to the bus
    // test.
    bool isInternal(const DeviceFacts& facts) const {
        if (readInteger(facts.disk / "removable") == 1) return false;
        // A disk on a USB bus sits below a "usbN" folder of the device tree.
        auto sys = sysfs::resolved(rooted(root_, "/sys"));
        // Made relative to /sys so that a folder of the root path whose own name starts with "usb"
        // cannot make a disk look external.
        auto below = sys ? facts.disk.lexically_relative(*sys) : facts.disk;
        for (const auto& component : below)
            if (component.string().starts_with("usb")) return false;
        return true;
    }

private:
    std::filesystem::path root_;
};

} // namespace

std::string unescapeMountField(std::string_view field) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound on i + 3 guarantees three characters after the backslash; a shorter or
        // non-octal sequence is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a space. Three octal digits reach 511,
            // so values that do not fit a byte are left unresolved.
            int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xFF) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string unescapeUdevName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            int high = hexDigit(name[i + 2]), low = hexDigit(name[i + 3]);
            if (high >= 0 && low >= 0) {
                // For "\x20" this is 2 * 16 + 0 = 32, a space. Skipping 3 here plus the loop's own
                // step passes the whole four-character escape.
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::vector<MountEntry> parseMountinfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    forEachLine(text, [&](std::string_view line) {
        // The tokens must be taken in file order, as nextToken() advances this view. A return
        // inside the lambda drops only the current line.
        std::string_view rest = line;
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        if (!parseU64(nextToken(rest)) || !parseU64(nextToken(rest))) return;
        std::string_view device = nextToken(rest);
        auto colon = device.find(':');
        if (colon == std::string_view::npos) return;
        auto major = parseNumber<unsigned>(device.substr(0, colon));
        auto minor = parseNumber<unsigned>(device.substr(colon + 1));
        std::string_view root = nextToken(rest);
        std::string_view mountPoint = nextToken(rest);
        if (!major || !minor || root.empty() || mountPoint.empty() || nextToken(rest).empty()) return;
        std::string_view token;
        // The number of optional fields varies from line to line, so the fields after them can be
        // found only by way of the "-" separator.
        do {
            token = nextToken(rest);
        } while (!token.empty() && token != "-");
        if (token != "-") return;
        std::string_view fsType = nextToken(rest);
        std::string_view source = nextToken(rest);
        // Testing the source is enough: if the type were missing, nothing would be left for the
        // source either.
        if (source.empty()) return;
        // Escapes are resolved only now, after splitting; an earlier "\040" would have become a
        // space and cut a mount point in two.
        mounts.push_back(MountEntry{
            .major = *major,
            .minor = *minor,
            .root = unescapeMountField(root),
            .mountPoint = unescapeMountField(mountPoint),
            .fsType = unescapeMountField(fsType),
            .source = unescapeMountField(source),
        });
    });
    return mounts;
}

std::vector<MountEntry> volumeMounts(const std::vector<MountEntry>& mounts) {
    std::vector<MountEntry> volumes;
    std::set<std::pair<unsigned, unsigned>> devices;
    std::set<std::string> mountPoints;
    for (const auto& mount : mounts) {
        if (!mount.source.starts_with("/dev/")) continue;
        if (isHidden(mount.mountPoint)) continue;
        if (mount.root != "/" && mount.fsType != "btrfs") continue;
        // Runs after the filters above, so a hidden or partial mount does not use up its device's
        // single entry. A volume first seen at /boot/x can still be listed by a later, visible
        // mount.
        if (!devices.insert({mount.major, mount.minor}).second) continue;
        if (!mountPoints.insert(mount.mountPoint).second) continue;
        volumes.push_back(mount);
    }
    return volumes;
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts, const std::filesystem::path& path) {
    // Normalised as text only: "/home/../srv" becomes "/srv", but symbolic links are not followed.
    const std::string target = path.lexically_normal().generic_string();
    const MountEntry* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& mount : mounts) {
        std::string point = std::filesystem::path(mount.mountPoint).lexically_normal().generic_string();
        while (point.size() > 1 && point.back() == '/')
            point.pop_back();
        // Equal lengths pass, which lets the later mount replace the earlier one. With "/" and
        // "/home" mounted, "/home/a" ends at "/home" in either order.
        if (!isUnder(target, point) || (best && point.size() < bestLength)) continue;
        best = &mount;
        bestLength = point.size();
    }
    if (!best) return std::nullopt;
    return *best;
}

VolumeSpace userSpace(std::uint64_t blocks, std::uint64_t freeBlocks, std::uint64_t userFreeBlocks,
                      std::uint64_t unit) {
    // With 100 blocks, 30 free and 25 of them open to the user, used is 70, total 95 and available
    // 25, each then multiplied by the unit. A free count above the block count gives 0 used
    // instead of wrapping around.
    std::uint64_t used = blocks > freeBlocks ? blocks - freeBlocks : 0;
    std::uint64_t total = 0;
    if (__builtin_add_overflow(used, userFreeBlocks, &total)) total = std::numeric_limits<std::uint64_t>::max();
    return VolumeSpace{.total = bytes(total, unit), .available = bytes(userFreeBlocks, unit)};
}

std::optional<VolumeSpace> statvfsSpace(const std::filesystem::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // The block counts are in units of the fragment size; the block size stands in when that is
    // reported as 0.
    return userSpace(info.f_blocks, info.f_bfree, info.f_bavail, info.f_frsize ? info.f_frsize : info.f_bsize);
}

LinuxVolumes::LinuxVolumes(std::filesystem::path root, SpaceQuery space)
    : root_(std::move(root)), space_(std::move(space)) {}

std::optional<std::vector<MountEntry>> LinuxVolumes::mounts() const {
    auto text = readFile(rooted(root_, "/proc/self/mountinfo"));
    if (!text) return std::nullopt;
    return parseMountinfo(*text);
}

// Only a failed space query makes the result absent. Later failures leave fields unset: without a
// mount there is no name, and without device facts the name falls back to the mount point and the
// internal flag stays unset.
std::optional<VolumeValues> LinuxVolumes::values(const std::filesystem::path& path) {
    auto space = space_(rooted(root_, path.string()));
    if (!space) return std::nullopt;
    VolumeValues values;
    values.totalCapacity = space->total;
    values.availableCapacity = space->available;
    values.availableCapacityForImportantUsage = space->available;

    auto all = mounts();
    auto mount = all ? mountHolding(*all, path) : std::nullopt;
    if (!mount) return values;
    BlockDevices devices(root_);
    auto facts = devices.facts(*mount);
    if (facts) {
        values.localizedName = devices.label(facts->name);
        if (!values.localizedName) values.localizedName = BlockDevices::model(*facts);
        values.isInternal = devices.isInternal(*facts);
    }
    if (!values.localizedName) values.localizedName = lastComponent(mount->mountPoint);
    return values;
}

// Absent means mountinfo could not be read; an empty list means it was read but no mount
// qualified.
std::optional<std::vector<std::filesystem::path>> LinuxVolumes::mountedVolumes() {
    auto all = mounts();
    if (!all) return std::nullopt;
    std::vector<std::filesystem::path> paths;
    for (const auto& mount : volumeMounts(*all))
        paths.emplace_back(mount.mountPoint);
    return paths;
}

Volumes& systemVolumes() {
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static LinuxVolumes volumes;
    return volumes;
}

} // namespace tavrix::platform
