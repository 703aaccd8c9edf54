/*
 * Runs cleanName over a table of byte strings and checks the exact text, that isValidUTF8 accepts
 * it, and that a second cleaning leaves it alone.
 */
#include "TavrixKit/Support/UTF8.hpp"

#include <gtest/gtest.h>

TEST(UTF8, cleanNamesReplaceBadBytesAndControlCharacters) {
    // The nul row passes its length, 5, because a std::string built from the bare literal would
    // end at the zero byte and hold only "nul", leaving nothing to clean.
    struct Case {
        std::string bytes;
        std::string clean;
    } cases[] = {
        {"Firefox", "Firefox"},
        {"", ""},
        {"caf\xc3\xa9 \xe2\x80\x94 ok", "caf\xc3\xa9 \xe2\x80\x94 ok"},
        {"tab\there\nnew\rline", "tab here new line"},
        {std::string("nul\0x", 5), "nul x"},
        {"esc\x1b[31m del\x7f", "esc [31m del "},
        {"c1\xc2\x85next \xc2\xa0nbsp", "c1 next \xc2\xa0nbsp"}, // U+0085 is a control, U+00A0 is not
        {"bad\xff\xfe", "bad\xef\xbf\xbd\xef\xbf\xbd"},
        {"cut\xe2\x82", "cut\xef\xbf\xbd"}, // a truncated sequence is one replacement
        {"over\xc0\xaflong", "over\xef\xbf\xbd\xef\xbf\xbdlong"},
        {"sur\xed\xa0\x80", "sur\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        std::string clean = tavrix::cleanName(c.bytes);
        EXPECT_EQ(clean, c.clean) << c.bytes;
        EXPECT_TRUE(tavrix::isValidUTF8(clean));
        EXPECT_EQ(tavrix::cleanName(clean), clean); // cleaning twice changes nothing
    }
}
