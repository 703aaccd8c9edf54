/*
 * Exercises SMCReader against a fake connection, so both the decoded figures and the exact 80 byte
 * blocks sent can be checked. A Controller shares its State with the fake: a test fills in keys,
 * calls the reader, then inspects the recorded requests. Reading a key takes an information
 * request followed, if that succeeds with a usable size, by a value request. The block layout is
 * also pinned byte by byte, since packing and unpacking have to agree with it.
 */
#include "TavrixKit/Platform/SMCConnection.hpp"
#include "TavrixKit/Readers/SMCReader.hpp"

#include "Support/FakeSMCConnection.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace tavrix;
using Key = test::FakeSMCConnection::Key;

namespace {

// Encodes the float's bits low byte first: 21.5f is 0x41AC0000 and becomes 00 00 AC 41. memcpy
// reads the bits without breaking the aliasing rules.
Key flt(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {"flt ",
            {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
             static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}};
}

// The state is shared because the reader takes over the connection, yet tests must still change
// keys and see requests afterwards. It has to be declared before reader, whose initializer uses
// it.
struct Controller {
    std::shared_ptr<test::FakeSMCConnection::State> state = std::make_shared<test::FakeSMCConnection::State>();
    std::unique_ptr<SMCReader> reader = SMCReader::create(std::make_unique<test::FakeSMCConnection>(state));

    // Lists one entry per request, not per key, so a key that was read successfully appears twice.
    std::vector<std::string> requestedKeys() const {
        std::vector<std::string> keys;
        for (const auto& block : state->requests)
            keys.push_back(platform::fourCharString(platform::unpackSMCBlock(block).key));
        return keys;
    }
};

} // namespace

TEST(SMCReader, isAbsentWithoutAConnection) {
    EXPECT_EQ(SMCReader::create(nullptr), nullptr);
}

TEST(SMCReader, parameterBlockLayout) {
    EXPECT_EQ(platform::fourCharCode("FNum"), 0x464E756Du);
    // Codes use exactly four characters: longer names are cut, and shorter ones are filled with
    // zero bytes at the end.
    EXPECT_EQ(platform::fourCharCode("F1AcXYZ"), platform::fourCharCode("F1Ac"));
    EXPECT_EQ(platform::fourCharCode("ab"), 0x61620000u);
    EXPECT_EQ(platform::fourCharString(0x666C7420u), "flt ");

    platform::SMCParams p;
    p.key = 0x464E756D;
    p.dataSize = 2;
    p.dataType = 0x75693136; // "ui16"
    p.result = 7;
    p.command = 5;
    p.bytes[0] = 0xAA;
    p.bytes[31] = 0xBB;
    auto block = platform::packSMCBlock(p);
    // Starting from zeros means the comparison also requires the gaps between fields to be packed
    // as 0.
    platform::SMCBlock expected{};
    // Integers are stored low byte first, so the code 0x464E756D for "FNum" lies in memory as 6D
    // 75 4E 46, its letters reversed.
    expected[0] = 0x6D, expected[1] = 0x75, expected[2] = 0x4E, expected[3] = 0x46;
    expected[28] = 2;
    expected[32] = 0x36, expected[33] = 0x31, expected[34] = 0x69, expected[35] = 0x75;
    expected[40] = 7;
    expected[42] = 5;
    expected[48] = 0xAA;
    // The value bytes run from offset 48 to 79, so the last of the 32 ends the block.
    expected[79] = 0xBB;
    EXPECT_EQ(block, expected);
    EXPECT_EQ(platform::unpackSMCBlock(block), p);
}

TEST(SMCReader, eachKeyIsAnInformationRequestThenAValueRequest) {
    Controller smc;
    smc.state->keys["PSTR"] = flt(21.5f);
    EXPECT_EQ(smc.reader->readFloat("PSTR"), 21.5);
    ASSERT_EQ(smc.state->requests.size(), 2u);

    // The whole block is compared, so the first request may carry nothing but the reversed key and
    // command 9.
    platform::SMCBlock info{};
    info[0] = 'R', info[1] = 'T', info[2] = 'S', info[3] = 'P';
    info[42] = 9;
    EXPECT_EQ(smc.state->requests[0], info);

    platform::SMCBlock value = info;
    value[28] = 4; // the data size from the reply; the type stays 0
    value[42] = 5;
    EXPECT_EQ(smc.state->requests[1], value);
}

TEST(SMCReader, decodesTheThreeValueTypes) {
    struct Case {
        const char* what;
        Key key;
        std::optional<double> expected;
    } cases[] = {
        {"flt", flt(2400.0f), 2400.0},
        {"ui8", {"ui8 ", {7}}, 7.0},
        {"ui16 is big-endian", {"ui16", {0x0B, 0xB8}}, 3000.0},
        {"ui16 with one byte", {"ui16", {0x0B}}, std::nullopt},
        {"flt with three bytes", {"flt ", {0, 0, 0x80}}, std::nullopt},
        {"another type", {"fpe2", {0x0B, 0xB8}}, std::nullopt},
        {"flt NaN", flt(std::numeric_limits<float>::quiet_NaN()), std::nullopt},
        {"flt infinity", flt(std::numeric_limits<float>::infinity()), std::nullopt},
        {"size above 32", {"ui8 ", std::vector<std::uint8_t>(33, 1)}, std::nullopt},
        {"value request fails", {"ui8 ", {7}, true}, std::nullopt},
    };
    // A new controller for each case keeps keys and requests from carrying over. Byte order
    // depends on the type: ui16 puts the high byte first, so 0B B8 is 0x0BB8 = 3000, while flt
    // puts the low byte first. A size that does not fit the type, or 33 bytes where the block has
    // room for 32, gives no value.
    for (const auto& c : cases) {
        Controller smc;
        smc.state->keys["TEST"] = c.key;
        EXPECT_EQ(smc.reader->readFloat("TEST"), c.expected) << c.what;
    }
}

TEST(SMCReader, unknownKeysZeroSizesAndFailedCallsGiveNothing) {
    Controller smc;
    EXPECT_EQ(smc.reader->readFloat("PSTR"), std::nullopt);
    smc.state->keys["ZERO"] = {"ui8 ", {}};
    EXPECT_EQ(smc.reader->readFloat("ZERO"), std::nullopt);
    EXPECT_EQ(smc.requestedKeys(), (std::vector<std::string>{"PSTR", "ZERO"})); // no value request after either

    // The key is valid here, so the empty snapshot can only come from the failing calls. read
    // reports that as missing figures, not as an error.
    smc.state->keys["PSTR"] = flt(5);
    smc.state->callsFail = true;
    EXPECT_EQ(smc.reader->read(), SMCSnapshot{});
}

TEST(SMCReader, readsFansThatAnswerAndThePowerKeys) {
    Controller smc;
    // The count promises two fans but only F0Ac exists. The silent fan is skipped without leaving
    // a gap or a zero in the list.
    smc.state->keys["FNum"] = {"ui8 ", {2}};
    smc.state->keys["F0Ac"] = flt(1850.0f);
    smc.state->keys["PSTR"] = flt(12.5f);
    smc.state->keys["PDTR"] = flt(30.0f);
    auto s = smc.reader->read();
    EXPECT_EQ(s.fanRPM, std::vector<double>{1850.0});
    EXPECT_EQ(s.systemWatts, 12.5);
    EXPECT_EQ(s.batteryWatts, std::nullopt);
    EXPECT_EQ(s.chargerWatts, 30.0);
}

TEST(SMCReader, fanKeysStopAtFanNine) {
    Controller smc;
    // The count of 12 is cut to ten, since a fan number has only one character in the key. Fans 0
    // to 9 report 1000 to 1009, so the last entry must be 1009.
    smc.state->keys["FNum"] = {"ui8 ", {12}};
    for (int i = 0; i < 10; ++i)
        smc.state->keys["F" + std::to_string(i) + "Ac"] = flt(1000.0f + static_cast<float>(i));
    smc.state->keys["F10A"] = flt(9999.0f); // what "F10Ac" cut to four characters would name
    auto s = smc.reader->read();
    ASSERT_EQ(s.fanRPM.size(), 10u);
    EXPECT_EQ(s.fanRPM.back(), 1009.0);
    for (const auto& key : smc.requestedKeys())
        EXPECT_NE(key, "F10A");
}
