/*
 * Checks how services and numbers are looked up in registry properties. Unreadable or
 * non-dictionary properties are passed over, and a failing or unknown class gives nothing.
 */
#include "TavrixKit/Readers/IORegistry.hpp"

#include "Support/FakeRegistry.hpp"

#include <gtest/gtest.h>

using tavrix::platform::Properties;
namespace IORegistry = tavrix::IORegistry;

TEST(IORegistry, firstTakesTheFirstServiceWhosePropertiesAreADictionary) {
    tavrix::test::FakeRegistry registry;
    registry.classes["IOAccelerator"] = std::vector<std::optional<Properties>>{
        std::nullopt, Properties::array({1, 2}), Properties{{"name", "A"}}, Properties{{"name", "B"}}};
    registry.classes["IOFailing"] = std::nullopt;

    EXPECT_EQ(IORegistry::first(registry, "IOAccelerator"), (Properties{{"name", "A"}}));
    EXPECT_FALSE(IORegistry::first(registry, "IOFailing"));
    EXPECT_FALSE(IORegistry::first(registry, "IONothing"));
}

TEST(IORegistry, numberLookUps) {
    const Properties properties = {
        {"unsigned", 18'446'744'073'709'551'615u},
        {"negative", -2},
        {"fraction", 42.9},
        {"text", "12"},
        {"flag", true},
        {"nested", {{"a", 1}}},
    };
    // Integers keep their 64 bits whichever way they are read: 2^64 - 1 is -1 when signed, and -2
    // is 2^64 - 2 when unsigned. Fractions are cut, so 42.9 gives 42.
    EXPECT_EQ(IORegistry::uint64(properties, "unsigned"), 18'446'744'073'709'551'615u);
    EXPECT_EQ(IORegistry::intValue(properties, "unsigned"), -1);
    EXPECT_EQ(IORegistry::uint64(properties, "negative"), 18'446'744'073'709'551'614u);
    EXPECT_EQ(IORegistry::intValue(properties, "negative"), -2);
    EXPECT_EQ(IORegistry::uint64(properties, "fraction"), 42u);
    EXPECT_EQ(IORegistry::intValue(properties, "fraction"), 42);
    // Text is not parsed and a flag is not taken as 1.
    for (const char* key : {"text", "flag", "nested", "missing"}) {
        EXPECT_FALSE(IORegistry::uint64(properties, key)) << key;
        EXPECT_FALSE(IORegistry::intValue(properties, key)) << key;
    }
    EXPECT_FALSE(IORegistry::uint64(Properties::object(), "unsigned"));
    // An array is not indexed by a key that looks like a number.
    EXPECT_FALSE(IORegistry::intValue(Properties::array({1}), "0"));
}
