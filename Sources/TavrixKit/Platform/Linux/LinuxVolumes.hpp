#pragma once

#include "TavrixKit/Platform/Volumes.hpp"

#include <functional>
#include <string_view>

namespace tavrix::platform {

/// One line of /proc/self/mountinfo, escapes resolved.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root; ///< the part of the filesystem mounted ("/" for the whole of it)
    std::string mountPoint;
    std::string fsType;
    std::string source;

    bool operator==(const MountEntry&) const = default;
};

/// Every well-formed line of a mountinfo file, in file order; malformed lines are left out.
std::vector<MountEntry> parseMountinfo(std::string_view text);

/// A mountinfo field with its octal escapes ("\040" for a space) resolved.
std::string unescapeMountField(std::string_view field);

/// A udev link name with its "\xHH" escapes resolved ("My\x20Disk" → "My Disk").
std::string unescapeUdevName(std::string_view name);

/// The mounts that count as volumes, in mountinfo order:
/// - block-device filesystems only (a source under "/dev/");
/// - hidden system mounts left out: /boot, /efi and anything below them, and snap images (/snap/…,
///   /var/lib/snapd/…);
/// - a bind mount of part of a filesystem (root other than "/") left out, except btrfs subvolumes;
/// - one entry per device (the first) and per mount point (the first).
std::vector<MountEntry> volumeMounts(const std::vector<MountEntry>& mounts);

/// The mount that holds `path`: the one with the longest mount point that contains it (the last listed of
/// equal ones, since a later mount covers an earlier one).
std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts, const std::filesystem::path& path);

/// Total and available bytes of the filesystem holding a path.
struct VolumeSpace {
    std::int64_t total = 0;
    std::int64_t available = 0;
};
using SpaceQuery = std::function<std::optional<VolumeSpace>(const std::filesystem::path&)>;

/// The space of a filesystem as its user sees it, from statvfs's block counts (f_blocks, f_bfree, f_bavail)
/// and fragment size: available is what the user can write (f_bavail); total is the used blocks
/// (f_blocks − f_bfree) plus that, so blocks reserved for root count neither as used nor as free and
/// total − available and its share of total agree with df. Held to the signed 64-bit range.
VolumeSpace userSpace(std::uint64_t blocks, std::uint64_t freeBlocks, std::uint64_t userFreeBlocks, std::uint64_t unit);

/// statvfs on a path, read as userSpace.
std::optional<VolumeSpace> statvfsSpace(const std::filesystem::path& path);

/// Volumes from /proc/self/mountinfo, statvfs and the block devices in /sys:
/// - capacity and available space from statvfs as the user sees them (userSpace); the space available for important
/// usage equals the
///   available space (Linux keeps no purgeable space);
/// - name: the filesystem label (/dev/disk/by-label), else the disk's model (/sys/block/DISK/device/model),
///   else the mount point's last component ("/" for the root);
/// - internal: the disk (the partition's parent, the device under a device-mapper or md device) is neither
///   removable (/sys/block/DISK/removable) nor on a USB bus; unknown when the device is not in /sys.
class LinuxVolumes final : public Volumes {
public:
    /// `space` answers for paths under `root`; by default statvfs on them.
    explicit LinuxVolumes(std::filesystem::path root = "/", SpaceQuery space = statvfsSpace);

    std::optional<VolumeValues> values(const std::filesystem::path& path) override;
    std::optional<std::vector<std::filesystem::path>> mountedVolumes() override;

private:
    std::optional<std::vector<MountEntry>> mounts() const;

    std::filesystem::path root_;
    SpaceQuery space_;
};

} // namespace tavrix::platform
