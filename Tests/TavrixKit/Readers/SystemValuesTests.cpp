/*
 * Checks the two conversions that turn raw system bytes into usable values: integers read by their
 * reported length, and C character buffers turned into UTF-8 text. The integer cases go through a
 * fake value source, so no real system setting is read. The text cases cover where the string ends
 * and how malformed bytes are replaced.
 */
#include "TavrixKit/Readers/SystemValues.hpp"

#include "Support/FakeSystemValues.hpp"

#include <array>
#include <gtest/gtest.h>

using tavrix::platform::RawValue;

TEST(SysctlInt, readsByTheReportedLength) {
    struct Case {
        const char* what;
        std::optional<RawValue> raw;
        std::optional<std::int64_t> expected;
    };
    // The length picks the interpretation. Four bytes are signed, so -1 stays -1, while two bytes
    // of 0xFFFF land in a zeroed buffer and read as 65535. An empty value is 0, but an unknown
    // name is no value at all.
    const Case cases[] = {
        {"4-byte -1 is widened with its sign", tavrix::platform::rawValue(std::int32_t{-1}), -1},
        {"4-byte minimum", tavrix::platform::rawValue(std::int32_t{INT32_MIN}), INT32_MIN},
        {"8-byte value", tavrix::platform::rawValue(std::int64_t{68'719'476'736}), 68'719'476'736},
        {"8-byte -1", tavrix::platform::rawValue(std::int64_t{-1}), -1},
        {"2-byte value fills a zeroed buffer", tavrix::platform::rawValue(std::uint16_t{0xFFFF}), 0xFFFF},
        {"empty value", RawValue{}, 0},
        {"longer than 8 bytes does not fit", RawValue(9, 1), std::nullopt},
        {"unknown name", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        tavrix::test::FakeSystemValues values;
        // For the unknown name nothing is stored, so the lookup itself has to miss.
        if (c.raw) values.values["x"] = *c.raw;
        EXPECT_EQ(tavrix::sysctlInt("x", values), c.expected) << c.what;
    }
}

TEST(StringFromCBuffer, takesTheBytesBeforeTheFirstNulAsUTF8) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    // Inputs with an embedded NUL pass an explicit length, because a plain literal would end
    // there. A truncated but valid start such as E2 82 becomes one replacement, whereas bytes that
    // can't begin or continue a sequence are replaced one by one: ED A0 80 gives three.
    const Case cases[] = {
        {std::string("en0\0\0\0\0\0", 8), "en0"},
        {"utun12", "utun12"},
        {"", ""},
        {std::string("\0en0", 4), ""},
        {std::string("caf\xC3\xA9\0x", 7), "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + replacement + "b"},
        {"x\xE2\x82", "x" + replacement},                          // cut-off sequence: one replacement
        {"\xC0\xAF", replacement + replacement},                   // overlong form
        {"\xED\xA0\x80", replacement + replacement + replacement}, // surrogate
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement}, // above U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavrix::stringFromCBuffer(std::span<const char>(c.bytes.data(), c.bytes.size())), c.expected)
            << c.bytes;

    // The signed char form must follow the same rule: the 'z' after the first NUL is dropped.
    std::array<signed char, 6> name{'l', 'o', '0', 0, 'z', 0};
    EXPECT_EQ(tavrix::stringFromCBuffer(std::span<const signed char>(name)), "lo0");
}
