/*
 * Checks the machine facts read from fixture trees that stand in for a Linux root, so the results
 * don't depend on the host. One test runs a table of trees through product name, CPU brand and
 * disk size, then repeats the product and disk lookups on a missing tree. The other feeds text
 * straight to the two parsing helpers.
 */
#include "TavrixKit/Platform/Linux/LinuxMachineFacts.hpp"
#include "TavrixKit/Platform/Linux/LinuxSystemValues.hpp"

#include "Support/LinuxFixtures.hpp"

#include <gtest/gtest.h>

using namespace tavrix::platform;
using tavrix::test::linuxFixture;

namespace {

// Copies the whole byte range, so a stray trailing zero byte would show up as a mismatch.
std::optional<std::string> brand(const char* tree) {
    LinuxSystemValues values(linuxFixture(tree));
    auto raw = values.read("machdep.cpu.brand_string");
    if (!raw) return std::nullopt;
    return std::string(raw->begin(), raw->end());
}

} // namespace

TEST(LinuxMachineFacts, productBrandAndInternalDiskOfEachKindOfMachine) {
    using namespace std::string_literals;
    struct Case {
        const char* tree;
        // The board's literal needs its s suffix: a plain literal would end at the zero byte and
        // compare unequal.
        std::optional<std::string> product;
        std::optional<std::string> brand;
        // Bytes, as 512-byte sectors: 1000215216 * 512 = 512110190592, which a double holds
        // exactly, so EXPECT_EQ is enough.
        std::optional<double> disk;
    };
    const Case cases[] = {
        // Root on dm-crypt over an NVMe partition: the NVMe disk.
        {"laptop", "Example Book 14 Gen 2", "11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz", 1000215216.0 * 512},
        // A placeholder product name counts as none; btrfs root named by its source.
        {"hybrid-desktop", std::nullopt, "13th Gen Intel(R) Core(TM) i5-13600K", 3907029168.0 * 512},
        {"virtual-machine", "Standard PC (Q35 + ICH9, 2009)", "QEMU Virtual CPU version 2.5+", 67108864.0 * 512},
        // No DMI: the device tree's model, raw with its zero byte; no "model name" in cpuinfo.
        {"arm-board", "Raspberry Pi 4 Model B Rev 1.4\0"s, std::nullopt, 62333952.0 * 512},
    };
    for (const Case& c : cases) {
        LinuxMachineFacts facts(linuxFixture(c.tree));
        EXPECT_EQ(facts.productName(), c.product) << c.tree;
        EXPECT_EQ(brand(c.tree), c.brand) << c.tree;
        EXPECT_EQ(facts.diskSize("disk0"), c.disk) << c.tree;
        EXPECT_EQ(facts.diskSize("disk1"), std::nullopt) << c.tree;
    }
    // A missing root must give no value, not an exception.
    LinuxMachineFacts nothing(linuxFixture("does-not-exist"));
    EXPECT_EQ(nothing.productName(), std::nullopt);
    EXPECT_EQ(nothing.diskSize("disk0"), std::nullopt);
}

TEST(LinuxMachineFacts, placeholderNamesAndCPUModelLines) {
    for (const char* text : {"To Be Filled By O.E.M.", "Default string", " System Product Name ", "", "  ", "None"})
        EXPECT_TRUE(isPlaceholderProductName(text)) << text;
    for (const char* text : {"Example Book", "OptiPlex 7090", "Standard PC (i440FX + PIIX, 1996)"})
        EXPECT_FALSE(isPlaceholderProductName(text)) << text;
    EXPECT_EQ(parseCPUModelName("processor\t: 0\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor\n"),
              "AMD Ryzen 7 5800X 8-Core Processor");
    // A present key with no value gives an empty string; only a missing key gives none.
    EXPECT_EQ(parseCPUModelName("processor : 0\nmodel name\t:\n"), "");
    EXPECT_EQ(parseCPUModelName("Hardware\t: BCM2835\n"), std::nullopt);
}
