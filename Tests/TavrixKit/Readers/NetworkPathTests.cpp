/*
 * Checks how a path state becomes a connection kind and how NetworkPath drives its monitor, with a
 * fake in place of the kernel. NetworkPath owns the monitor and starts it on the first current(),
 * which then gives the kind of the latest delivered state. The tests keep a raw pointer to the
 * fake to deliver states and count starts, valid while the path lives. The last test maps
 * interface facts to types without sysfs.
 */
#include "TavrixKit/Readers/NetworkPath.hpp"

#include "Support/FakePathMonitor.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace tavrix;
using platform::InterfaceType;
using platform::NetworkPathState;

TEST(NetworkPath, kindOfAPath) {
    struct Case {
        NetworkPathState path;
        ConnectionKind kind;
    };
    // The kind goes by rank and not by the first entry: Wi-Fi before wired, wired before cellular.
    // An unsatisfied path is offline whatever it lists.
    const Case cases[] = {
        {{false, {}}, ConnectionKind::offline},
        {{false, {InterfaceType::wifi}}, ConnectionKind::offline},
        {{true, {InterfaceType::cellular}}, ConnectionKind::cellular},
        {{true, {InterfaceType::wiredEthernet, InterfaceType::wifi}}, ConnectionKind::wifi},
        {{true, {InterfaceType::cellular, InterfaceType::wiredEthernet}}, ConnectionKind::wired},
        {{true, {InterfaceType::loopback}}, ConnectionKind::other},
        {{true, {InterfaceType::other}}, ConnectionKind::other},
        {{true, {}}, ConnectionKind::other},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(NetworkPath::kind(cases[i].path), cases[i].kind) << "case " << i;
}

TEST(NetworkPath, isOtherUntilTheMonitorReportsThenFollowsIt) {
    auto monitor = std::make_unique<test::FakePathMonitor>();
    auto* fake = monitor.get();
    NetworkPath path(std::move(monitor));
    EXPECT_EQ(fake->starts, 0) << "the monitor starts on the first read, not before";

    EXPECT_EQ(path.current(), ConnectionKind::other);
    EXPECT_EQ(title(path.current()), "Connected");
    EXPECT_EQ(fake->starts, 1);

    fake->deliver({false, {}});
    EXPECT_EQ(path.current(), ConnectionKind::offline);
    fake->deliver({true, {InterfaceType::cellular}});
    EXPECT_EQ(path.current(), ConnectionKind::cellular);
    EXPECT_EQ(title(path.current()), "Hotspot");
    EXPECT_EQ(fake->starts, 1);
}

TEST(NetworkPath, concurrentFirstReadsStartTheMonitorOnce) {
    auto monitor = std::make_unique<test::FakePathMonitor>();
    auto* fake = monitor.get();
    NetworkPath path(std::move(monitor));
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&] {
            for (int n = 0; n < 100; ++n)
                path.current();
        });
    // Updates arrive on another thread while the readers read.
    std::thread updates([&] {
        // Holds deliveries back until a reader has started the monitor, so they overlap with the
        // reads.
        while (fake->starts == 0)
            std::this_thread::yield();
        // The last pass has n = 199, which is odd, so the final state is unsatisfied. That is why
        // the test ends on offline.
        for (int n = 0; n < 200; ++n)
            fake->deliver({n % 2 == 0, {InterfaceType::wifi}});
    });
    for (auto& reader : readers)
        reader.join();
    updates.join();
    EXPECT_EQ(fake->starts, 1);
    EXPECT_EQ(path.current(), ConnectionKind::offline);
}

TEST(NetworkPath, linuxInterfaceTypes) {
    // Builds facts for a made-up interface; the name is the same each time, so the types can only
    // come from the other fields.
    auto facts = [](bool device, bool wireless, std::string devType) {
        LinuxInterfaceFacts f;
        f.name = "x0";
        f.hasDevice = device;
        f.isWireless = wireless;
        f.devType = std::move(devType);
        return f;
    };
    LinuxInterfaceFacts loopback;
    loopback.name = "lo";
    loopback.isLoopback = true;
    LinuxInterfaceFacts tun = facts(false, false, "");
    tun.isTunTap = true;
    EXPECT_EQ(interfaceType(facts(true, true, "")), InterfaceType::wifi);
    EXPECT_EQ(interfaceType(facts(true, false, "wwan")), InterfaceType::cellular);
    EXPECT_EQ(interfaceType(facts(true, false, "")), InterfaceType::wiredEthernet);
    EXPECT_EQ(interfaceType(facts(false, false, "")), InterfaceType::other);
    EXPECT_EQ(interfaceType(tun), InterfaceType::other);
    // Loopback has no device either, so it must be recognised by its own flag or it would end as
    // other.
    EXPECT_EQ(interfaceType(loopback), InterfaceType::loopback);
}
