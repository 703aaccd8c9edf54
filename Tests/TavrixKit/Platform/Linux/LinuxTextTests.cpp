/*
 * Pins down the small text helpers for numbers, tokens, lines, keys and rooted paths, mostly
 * through their edge cases.
 */
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <gtest/gtest.h>

using namespace tavrix::linux_text;

TEST(LinuxText, numbersParseWholeTokensOnly) {
    EXPECT_EQ(parseU64(" 42\n"), 42u);
    EXPECT_EQ(parseU64("-1"), std::nullopt);
    EXPECT_EQ(parseU64("12kB"), std::nullopt);
    EXPECT_EQ(parseI64("-7"), -7);
    EXPECT_EQ(parseDouble("0.25"), 0.25);
    EXPECT_EQ(parseU64(""), std::nullopt);
    // This is 2^64, one more than 64 bits can hold; it must fail, not wrap to 0.
    EXPECT_EQ(parseU64("18446744073709551616"), std::nullopt);
}

TEST(LinuxText, tokensLinesAndKeys) {
    // Each nextToken call moves this view forward, so the order of the calls below matters.
    std::string_view rest = "  cpu0 10  20\t30 ";
    EXPECT_EQ(nextToken(rest), "cpu0");
    EXPECT_EQ(nextToken(rest), "10");
    EXPECT_EQ(nextToken(rest), "20");
    EXPECT_EQ(nextToken(rest), "30");
    EXPECT_EQ(nextToken(rest), "");

    int lines = 0;
    // The blank line counts, and so does the last one without a newline.
    forEachLine("a\nb\n\nc", [&](std::string_view) { ++lines; });
    EXPECT_EQ(lines, 4);

    auto kv = splitKeyValue("MemTotal:   16 kB");
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->first, "MemTotal");
    EXPECT_EQ(kv->second, "16 kB");
    EXPECT_EQ(rooted("/tmp/root", "/proc/stat"), std::filesystem::path("/tmp/root/proc/stat"));
}
