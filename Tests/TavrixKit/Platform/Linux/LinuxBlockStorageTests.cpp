#include "TavrixKit/Platform/Linux/LinuxBlockStorage.hpp"

#include "TavrixKit/Readers/DiskReader.hpp"

#include "Support/FakeVolumes.hpp"
#include "Support/LinuxFixtures.hpp"

#include <gtest/gtest.h>

using namespace tavrix::platform;
using tavrix::test::linuxFixture;

TEST(LinuxBlockStorage, wholePhysicalDisksCountOnce) {
    struct Case {
        const char* fixture;
        std::uint64_t sectorsRead, sectorsWritten;
    };
    const Case cases[] = {
        {"virtual-machine", 4283642, 12246088}, // vda; loop and zram devices left out
        // nvme0n1, sda, sdb; partitions, the dm-0 above nvme0n1p3, loop0 and zram0 left out
        {"laptop", 30123456 + 456789 + 123400, 60234568 + 20480 + 1048576},
        // nvme0n1, sda, sdb, sr0; partitions and the md0 above sda1 and sdb1 left out
        {"hybrid-desktop", 8000000 + 640000 + 650000, 16000000 + 960000 + 960000},
    };
    tavrix::test::FakeVolumes volumes;
    for (const auto& c : cases) {
        LinuxBlockStorage storage(linuxFixture(c.fixture));
        auto snapshot = tavrix::DiskReader::read("/", false, storage, volumes);
        EXPECT_EQ(snapshot.bytesRead, c.sectorsRead * 512) << c.fixture;
        EXPECT_EQ(snapshot.bytesWritten, c.sectorsWritten * 512) << c.fixture;
    }

    LinuxBlockStorage laptop(linuxFixture("laptop"));
    EXPECT_EQ(laptop.matching("IOBlockStorageDriver")->size(), 3u);
    EXPECT_TRUE(laptop.matching("IOAccelerator")->empty());
    EXPECT_FALSE(LinuxBlockStorage(linuxFixture("missing")).matching("IOBlockStorageDriver"));
}

TEST(LinuxBlockStorage, diskstatsParsing) {
    auto disks = parseDiskstats("   8       0 sda 1 2 3 4 5 6 7 8 9 10 11\n"
                                "   8       1 sda1 1 2 3 4 5 6\n"          // too short
                                "   8       2 sda2 1 2 x 4 5 6 7 8 9 10\n" // not a number
                                "   x       3 sda3 1 2 3 4 5 6 7 8 9 10\n"
                                " 259 0 nvme0n1 0 0 18446744073709551615 0 0 0 1 0 0");
    EXPECT_EQ(disks, (std::vector<DiskCounters>{{"sda", 3, 7}, {"nvme0n1", 18446744073709551615u, 1}}));
}
