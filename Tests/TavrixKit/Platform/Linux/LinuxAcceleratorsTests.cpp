/*
 * Checks that a graphics card becomes a GPU reading only when its load file and both VRAM files
 * are there and usable. The first test reads prepared fixture trees; the second writes its own
 * small sysfs tree for each case, so that one file at a time can be missing or out of range. Both
 * build LinuxAccelerators on a root folder and pass it to GPUReader, so the checks cover the path
 * from the files to the finished snapshot.
 */
#include "TavrixKit/Platform/Linux/LinuxAccelerators.hpp"

#include "TavrixKit/Readers/GPUReader.hpp"

#include "Support/LinuxFixtures.hpp"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

using namespace tavrix::platform;
using tavrix::test::linuxFixture;

TEST(LinuxAccelerators, onlyCardsWhoseDriverOffersFigures) {
    // card0 (no figures), its connector and the render nodes are passed over; card1 offers all three files.
    LinuxAccelerators laptop(linuxFixture("laptop"));
    auto services = laptop.matching("IOAccelerator");
    ASSERT_TRUE(services);
    ASSERT_EQ(services->size(), 1u);

    // The load is a percentage in the file and a fraction in the snapshot, so 37 becomes 0.37.
    // Renderer and tiler loads come out as plain 0, whereas the core count stays empty.
    auto snapshot = tavrix::GPUReader::read(laptop);
    ASSERT_TRUE(snapshot);
    EXPECT_DOUBLE_EQ(snapshot->device, 0.37);
    EXPECT_EQ(snapshot->renderer, 0.0);
    EXPECT_EQ(snapshot->tiler, 0.0);
    EXPECT_EQ(snapshot->memoryInUse, 1342177280u);
    EXPECT_EQ(snapshot->memoryAllocated, 8573157376u);
    EXPECT_FALSE(snapshot->cores);

    // A class that this source does not serve gives an empty list, not an absent one, so the
    // result can be dereferenced here.
    EXPECT_TRUE(laptop.matching("IOBlockStorageDriver")->empty());
    for (const char* fixture : {"virtual-machine", "hybrid-desktop", "missing"}) {
        LinuxAccelerators accelerators(linuxFixture(fixture));
        EXPECT_FALSE(tavrix::GPUReader::read(accelerators)) << fixture;
    }
}

TEST(LinuxAccelerators, aCardMissingTheLoadOrAMemoryFigureIsPassedOver) {
    // Each card of a small tree offers some of the three files; only one offering all of them is a GPU reading,
    // since a missing file would otherwise be shown as a load or memory of 0.
    struct Case {
        const char* what;
        std::optional<const char*> busy, used, total;
        bool reading;
    };
    const Case cases[] = {
        {"all three", "37", "1342177280", "8573157376", true},
        {"memory only (no load file)", std::nullopt, "1342177280", "8573157376", false},
        {"load only", "37", std::nullopt, std::nullopt, false},
        {"no VRAM total", "37", "1342177280", std::nullopt, false},
        {"load out of range", "250", "1342177280", "8573157376", false},
    };
    // The process id in the name keeps test processes that run at the same time out of each
    // other's tree.
    const auto root = std::filesystem::temp_directory_path() / ("tavrix-drm-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        // Each case starts from an empty tree; otherwise the load file of "all three" would still
        // be there for "memory only" and turn it into a reading.
        std::filesystem::remove_all(root);
        const auto device = root / "sys/class/drm/card0/device";
        std::filesystem::create_directories(device);
        auto write = [&](const char* file, std::optional<const char*> text) {
            // Without text no file is made at all, which is what these cases need: an empty file
            // would test parsing instead.
            if (!text) return;
            std::FILE* f = std::fopen((device / file).c_str(), "w");
            // A failed ASSERT leaves only this lambda, not the test; the case then goes on with
            // the file missing.
            ASSERT_TRUE(f);
            std::fputs(*text, f);
            std::fclose(f);
        };
        write("gpu_busy_percent", c.busy);
        write("mem_info_vram_used", c.used);
        write("mem_info_vram_total", c.total);

        LinuxAccelerators accelerators(root);
        auto snapshot = tavrix::GPUReader::read(accelerators);
        EXPECT_EQ(snapshot.has_value(), c.reading) << c.what;
        if (snapshot) {
            EXPECT_DOUBLE_EQ(snapshot->device, 0.37);
            EXPECT_EQ(snapshot->memoryInUse, 1342177280u);
            EXPECT_EQ(snapshot->memoryAllocated, 8573157376u);
        }
    }
    std::filesystem::remove_all(root);
}
