/*
 * Tells what product the machine is and how big its main disk is, from files in sysfs and procfs.
 * The disk is traced from the mount table down to the hardware under "/"; when that fails, the
 * first suitable disk in name order stands in. Paths are built under the root folder given at
 * construction, so another tree can take the place of the real one. Nothing is cached, so each
 * question reads the files again.
 */
#include "TavrixKit/Platform/Linux/LinuxMachineFacts.hpp"

#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Platform/Linux/LinuxVolumes.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tavrix::platform {

using namespace linux_text;

namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: tolower is undefined for the negative values that a
    // plain char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool isVirtualDisk(const std::string& name) {
    // Matched by the start of the name, so "sr0" (optical) and "fd0" (floppy) are passed over as
    // well. "zram0" does not start with "ram" and needs its own test.
    return name.starts_with("loop") || name.starts_with("ram") || name.starts_with("zram") || name.starts_with("sr") ||
           name.starts_with("fd");
}

} // namespace

bool isPlaceholderProductName(std::string_view text) {
    static constexpr std::array<std::string_view, 10> placeholders{"to be filled by o.e.m.",
                                                                   "to be filled by oem",
                                                                   "default string",
                                                                   "system product name",
                                                                   "not applicable",
                                                                   "not specified",
                                                                   "none",
                                                                   "o.e.m.",
                                                                   "oem",
                                                                   "system name"};
    // The table is in lower case and is compared with the whole text, so " Default String " is a
    // placeholder but "Default string 2" is not.
    std::string name = lowered(trim(text));
    if (name.empty()) return true;
    return std::find(placeholders.begin(), placeholders.end(), name) != placeholders.end();
}

std::optional<std::string> parseCPUModelName(std::string_view cpuinfo) {
    std::optional<std::string> found;
    forEachLine(cpuinfo, [&](std::string_view line) {
        // The callback cannot end the walk, so this test passes over the lines of later
        // processors.
        if (found) return;
        auto pair = splitKeyValue(line, ':');
        if (!pair || trim(pair->first) != "model name") return;
        found = std::string(trim(pair->second));
    });
    return found;
}

LinuxMachineFacts::LinuxMachineFacts(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::string> LinuxMachineFacts::productName() {
    if (auto dmi = readFile(rooted(root_, "/sys/class/dmi/id/product_name"), 4096)) {
        std::string_view text = *dmi;
        // Takes off the one newline that sysfs adds. Other blanks stay in the result, although the
        // placeholder test ignores them.
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        if (!isPlaceholderProductName(text)) return std::string(text);
    }
    if (auto model = readFile(rooted(root_, "/proc/device-tree/model"), 4096)) {
        if (!model->empty()) return model;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> LinuxMachineFacts::rootDisk() const {
    auto text = readFile(rooted(root_, "/proc/self/mountinfo"));
    if (!text) return std::nullopt;
    auto mount = mountHolding(parseMountinfo(*text), "/");
    if (!mount) return std::nullopt;
    std::optional<std::filesystem::path> folder;
    // Major 0 marks an anonymous device, which has no entry under /sys/dev/block. Otherwise major
    // 8 and minor 2 look up "8:2".
    if (mount->major != 0)
        folder = sysfs::resolved(rooted(root_, "/sys/dev/block") /
                                 (std::to_string(mount->major) + ":" + std::to_string(mount->minor)));
    if (!folder && mount->source.starts_with("/dev/")) {
        // A filesystem on an anonymous device (btrfs): its source names the block device.
        std::string name = std::filesystem::path(mount->source).filename().string();
        // Such names would lead to the class folder itself or its parent instead of a device.
        if (!name.empty() && name != "." && name != "..")
            folder = sysfs::resolved(rooted(root_, "/sys/class/block") / name);
    }
    if (!folder) return std::nullopt;
    std::filesystem::path disk = *folder;
    // A partition's folder lies inside its disk's folder, so one step goes to the parent; a dm or
    // md device names what it is built on in "slaves". For example dm-0 leads to sda3, then to
    // sda, where there is neither and the walk ends. Eight steps are the limit.
    for (int depth = 0; depth < 8; ++depth) {
        if (sysfs::exists(disk / "partition")) {
            disk = disk.parent_path();
            continue;
        }
        auto slaves = sysfs::entries(disk / "slaves");
        if (slaves.empty()) break;
        // Makes the choice among several members independent of directory order.
        std::sort(slaves.begin(), slaves.end());
        auto below = sysfs::resolved(slaves.front());
        if (!below) break;
        disk = *below;
    }
    return disk;
}

std::optional<std::filesystem::path> LinuxMachineFacts::firstFixedDisk() const {
    auto disks = sysfs::entries(rooted(root_, "/sys/block"));
    std::sort(disks.begin(), disks.end());
    for (const auto& entry : disks) {
        std::string name = entry.filename().string();
        if (isVirtualDisk(name)) continue;
        // A "removable" file that cannot be read gives no value, which does not equal 1, so the
        // disk stays a candidate.
        if (readInteger(entry / "removable") == 1) continue;
        auto folder = sysfs::resolved(entry);
        if (folder) return folder;
    }
    return std::nullopt;
}

std::optional<double> LinuxMachineFacts::diskSize(std::string_view name) {
    if (name != "disk0") return std::nullopt;
    auto disk = rootDisk();
    if (!disk) disk = firstFixedDisk();
    if (!disk) return std::nullopt;
    // The fallback above is for a disk that was not found; when the size of a found disk cannot be
    // read, no other disk is tried.
    auto sectors = readInteger(*disk / "size");
    if (!sectors || *sectors <= 0) return std::nullopt;
    // The kernel counts in 512-byte units even for disks with larger sectors: 1000215216 gives
    // 512110190592 bytes.
    return static_cast<double>(*sectors) * 512.0;
}

MachineFacts& machineFacts() {
    static LinuxMachineFacts facts;
    return facts;
}

} // namespace tavrix::platform
