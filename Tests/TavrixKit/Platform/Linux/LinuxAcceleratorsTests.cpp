#include "TavrixKit/Platform/Linux/LinuxAccelerators.hpp"

#include "TavrixKit/GPUReader.hpp"

#include "Support/LinuxFixtures.hpp"

#include <gtest/gtest.h>

using namespace tavrix::platform;
using tavrix::test::linuxFixture;

TEST(LinuxAccelerators, onlyCardsWhoseDriverOffersFigures) {
    // card0 (no figures), its connector and the render nodes are passed over; card1 offers all three files.
    LinuxAccelerators laptop(linuxFixture("laptop"));
    auto services = laptop.matching("IOAccelerator");
    ASSERT_TRUE(services);
    ASSERT_EQ(services->size(), 1u);

    auto snapshot = tavrix::GPUReader::read(laptop);
    ASSERT_TRUE(snapshot);
    EXPECT_DOUBLE_EQ(snapshot->device, 0.37);
    EXPECT_EQ(snapshot->renderer, 0.0);
    EXPECT_EQ(snapshot->tiler, 0.0);
    EXPECT_EQ(snapshot->memoryInUse, 1342177280u);
    EXPECT_EQ(snapshot->memoryAllocated, 8573157376u);
    EXPECT_FALSE(snapshot->cores);

    EXPECT_TRUE(laptop.matching("IOBlockStorageDriver")->empty());
    for (const char* fixture : {"virtual-machine", "hybrid-desktop", "missing"}) {
        LinuxAccelerators accelerators(linuxFixture(fixture));
        EXPECT_FALSE(tavrix::GPUReader::read(accelerators)) << fixture;
    }
}
