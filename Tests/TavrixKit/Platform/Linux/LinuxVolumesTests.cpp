#include "TavrixKit/Platform/Linux/LinuxVolumes.hpp"

#include "TavrixKit/Platform/Linux/LinuxBlockStorage.hpp"
#include "TavrixKit/Readers/DiskReader.hpp"

#include "Support/LinuxFixtures.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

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

TEST(LinuxVolumes, userSpaceLeavesReservedBlocksOut) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::uint64_t blocks, freeBlocks, userFreeBlocks, unit;
        std::int64_t total, available;
    };
    const Case cases[] = {
        {1000, 600, 600, 4096, 1000 * 4096, 600 * 4096}, // nothing reserved: the whole filesystem
        // Half reserved for root, 100 blocks used: 100 of 100 + 250 used (df's 29 %), not 750 of 1000.
        {1000, 900, 250, 1024, 350 * 1024, 250 * 1024},
        {1000, 40, 0, 512, 960 * 512, 0},            // full for the user while root still has room
        {1000, 1200, 1100, 1, 1100, 1100},           // more free than blocks (a filesystem's rounding)
        {kMax, 0, kMax, 4096, kMaxBytes, kMaxBytes}, // held to the 64-bit range
    };
    for (const auto& c : cases) {
        auto space = userSpace(c.blocks, c.freeBlocks, c.userFreeBlocks, c.unit);
        EXPECT_EQ(space.total, c.total) << c.blocks << " " << c.freeBlocks << " " << c.userFreeBlocks;
        EXPECT_EQ(space.available, c.available) << c.blocks << " " << c.freeBlocks << " " << c.userFreeBlocks;
    }
}

namespace {

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

/// A small ext4 image with half its blocks reserved, loop-mounted in a temporary folder for the life of the
/// object; not mounted where the process may not mount.
class ReservedExt4 {
public:
    ReservedExt4() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-volumes-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        folder_ = pattern;
        const auto image = folder_ / "image", mountPoint = folder_ / "mount";
        std::filesystem::create_directories(mountPoint);
        const std::string quiet = " >/dev/null 2>&1";
        if (std::system(("truncate -s 64M '" + image.string() + "'" + quiet).c_str()) != 0) return;
        if (std::system(("mkfs.ext4 -q -F -m 50 '" + image.string() + "'" + quiet).c_str()) != 0) return;
        mounted_ =
            std::system(("mount -o loop '" + image.string() + "' '" + mountPoint.string() + "'" + quiet).c_str()) == 0;
    }
    ~ReservedExt4() {
        if (mounted_) std::system(("umount '" + mountPoint().string() + "' >/dev/null 2>&1").c_str());
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    ReservedExt4(const ReservedExt4&) = delete;
    ReservedExt4& operator=(const ReservedExt4&) = delete;

    bool mounted() const { return mounted_; }
    std::filesystem::path mountPoint() const { return folder_ / "mount"; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

} // namespace

TEST(LinuxVolumes, usedSpaceAgreesWithDfOnAFilesystemWithReservedBlocks) {
    ReservedExt4 disk;
    if (!disk.mounted()) GTEST_SKIP() << "this process may not loop-mount a file system";
    {
        std::ofstream file(disk.mountPoint() / "data", std::ios::binary);
        std::string block(1 << 20, 'd');
        for (int i = 0; i < 12; ++i)
            file << block;
    }
    ::sync();
    std::istringstream df(commandOutput("df -B1 --output=used,avail '" + disk.mountPoint().string() + "' | tail -1"));
    double dfUsed = -1, dfAvailable = -1;
    df >> dfUsed >> dfAvailable;
    ASSERT_GT(dfUsed, 12.0 * (1 << 20));

    auto space = statvfsSpace(disk.mountPoint());
    ASSERT_TRUE(space);
    const double used = static_cast<double>(space->total - space->available);
    EXPECT_EQ(static_cast<double>(space->available), dfAvailable);
    EXPECT_NEAR(used, dfUsed, 0.01 * dfUsed);
    EXPECT_NEAR(used / static_cast<double>(space->total), dfUsed / (dfUsed + dfAvailable), 0.01);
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
