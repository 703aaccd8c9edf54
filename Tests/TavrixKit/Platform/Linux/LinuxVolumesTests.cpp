#include "TavrixKit/Platform/Linux/LinuxVolumes.hpp"

#include "TavrixKit/Readers/DiskReader.hpp"
#include "TavrixKit/Platform/Linux/LinuxBlockStorage.hpp"

#include "Support/LinuxFixtures.hpp"

#include <gtest/gtest.h>

using namespace tavrix::platform;
using tavrix::VolumeInfo;
using tavrix::test::linuxFixture;

namespace {

/// Every path reports the same space, so the tests see exact figures whatever holds the fixture tree.
LinuxVolumes fixtureVolumes(const char* fixture) {
    return LinuxVolumes(linuxFixture(fixture), [](const std::filesystem::path&) {
        return std::optional<VolumeSpace>(VolumeSpace{.total = 1000, .available = 400});
    });
}

} // namespace

TEST(LinuxVolumes, volumesOfFixtures) {
    struct Case {
        const char* fixture;
        std::vector<VolumeInfo> expected;
    };
    const Case cases[] = {
        // A virtio disk without label or model: named after its mount point.
        {"virtual-machine", {{"/", "/", 1000, 400, true}}},
        // "/" on a labelled LUKS volume over an NVMe partition; a USB stick with a label holding a space; a USB
        // disk without a label, named by its model. /boot, /boot/efi, the snap, tmpfs, the bind mount of
        // /home/user/data, the second mount of the stick and the network share are left out.
        {"laptop",
         {{"laptop-root", "/", 1000, 400, true},
          {"My Stick", "/media/user/My Stick", 1000, 400, false},
          {"Portable SSD", "/mnt/backup", 1000, 400, false}}},
        // btrfs "/" (subvolume @, anonymous device) and its /home subvolume count once; /efi is hidden; an md
        // array over two SATA disks is named by their model.
        {"hybrid-desktop", {{"fedora", "/", 1000, 400, true}, {"WDC WD40EFRX-68N", "/data", 1000, 400, true}}},
    };
    for (const auto& c : cases) {
        auto volumes = fixtureVolumes(c.fixture);
        EXPECT_EQ(tavrix::DiskReader::volumes(volumes), c.expected) << c.fixture;
    }
}

TEST(LinuxVolumes, startUpVolumeOfLaptop) {
    auto volumes = fixtureVolumes("laptop");
    LinuxBlockStorage storage(linuxFixture("laptop"));
    auto snapshot = tavrix::DiskReader::read("/", true, storage, volumes);
    EXPECT_EQ(snapshot.capacity, 1000);
    EXPECT_EQ(snapshot.available, 400);
    EXPECT_EQ(snapshot.purgeable, 0); // Linux keeps no purgeable space
    EXPECT_EQ(snapshot.name, "laptop-root");

    // A path inside a mount belongs to that mount.
    EXPECT_EQ(volumes.values("/media/user/My Stick/photos")->localizedName, "My Stick");
    EXPECT_EQ(volumes.values("/media/user/My")->localizedName, "laptop-root");

    LinuxVolumes failing(linuxFixture("laptop"),
                         [](const std::filesystem::path&) { return std::optional<VolumeSpace>(); });
    EXPECT_FALSE(failing.values("/"));
    EXPECT_FALSE(fixtureVolumes("missing").mountedVolumes());
}

TEST(LinuxVolumes, realStatvfsAnswersForTheFixtureTree) {
    LinuxVolumes volumes(linuxFixture("virtual-machine"));
    auto values = volumes.values("/");
    ASSERT_TRUE(values);
    EXPECT_GT(values->totalCapacity.value_or(0), 0);
    EXPECT_GE(values->availableCapacity.value_or(-1), 0);
    EXPECT_EQ(values->availableCapacityForImportantUsage, values->availableCapacity);
}

TEST(LinuxVolumes, mountinfoParsing) {
    auto mounts = parseMountinfo(
        "36 35 98:0 /mnt1 /mnt/parent\\040dir rw,noatime master:1 shared:2 - ext3 /dev/root rw,errors=continue\n"
        "37 35 8:1 / /x rw - ext4\n"                  // no source
        "38 35 8:1 / /y rw shared:1 ext4 /dev/sda1\n" // no separator
        "39 35 8x1 / /z rw - ext4 /dev/sda1\n"
        "40 35 8:2 / /a\\134b rw - vfat /dev/sda2\n");
    EXPECT_EQ(mounts, (std::vector<MountEntry>{
                          {98, 0, "/mnt1", "/mnt/parent dir", "ext3", "/dev/root"},
                          {8, 2, "/", "/a\\b", "vfat", "/dev/sda2"},
                      }));
    EXPECT_EQ(unescapeMountField("a\\040b\\011c\\0"), "a b\tc\\0");
    EXPECT_EQ(unescapeMountField("\\777x"), "\\777x");
    EXPECT_EQ(unescapeUdevName("My\\x20Disk\\x2fTwo\\xZZ\\x4"), "My Disk/Two\\xZZ\\x4");
}

TEST(LinuxVolumes, mountHoldingPicksTheDeepestLastMount) {
    std::vector<MountEntry> mounts = {
        {8, 1, "/", "/", "ext4", "/dev/sda1"},
        {8, 2, "/", "/home", "ext4", "/dev/sda2"},
        {8, 3, "/", "/home", "ext4", "/dev/sda3"}, // mounted over the previous one
    };
    EXPECT_EQ(mountHolding(mounts, "/home/user")->source, "/dev/sda3");
    EXPECT_EQ(mountHolding(mounts, "/homework")->source, "/dev/sda1");
    EXPECT_EQ(mountHolding(mounts, "/")->source, "/dev/sda1");
    EXPECT_FALSE(mountHolding({}, "/"));
}
