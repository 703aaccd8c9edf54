/*
 * Checks the platform-independent half of Wi-Fi reading: the words and fraction for signal
 * strength, equality of links, the naming of standards, and when the reader reports nothing. A
 * fake client hands one fixed interface state to the reader, so each case depends on that state
 * alone.
 */
#include "TavrixKit/Readers/WiFiReader.hpp"

#include "Support/FakeWiFiClient.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {
std::optional<WiFiLink> readWith(std::optional<platform::WiFiInterfaceState> interface) {
    auto client = std::make_shared<test::FakeWiFiClient>();
    client->interface = interface;
    return WiFiReader(client).read();
}
} // namespace

TEST(WiFiLink, signalWordsAndFraction) {
    // The pairs sit on both sides of each limit: -55 is still Strong and -56 is Good, then the
    // steps fall after -67 and -75.
    const std::pair<std::int64_t, const char*> words[] = {{-30, "Strong"}, {-55, "Strong"}, {-56, "Good"},
                                                          {-67, "Good"},   {-68, "Fair"},   {-75, "Fair"},
                                                          {-76, "Weak"},   {-95, "Weak"}};
    for (auto [rssi, word] : words)
        EXPECT_STREQ((WiFiLink{rssi, 0, std::nullopt}.signal()), word) << rssi;

    // The points fit (rssi + 90) / 60, held between 0 and 1: -60 gives 30 / 60 = 0.5, and -120
    // stays at 0.
    EXPECT_DOUBLE_EQ((WiFiLink{-60, 0, std::nullopt}.signalFraction()), 0.5);
    EXPECT_DOUBLE_EQ((WiFiLink{-90, 0, std::nullopt}.signalFraction()), 0.0);
    EXPECT_DOUBLE_EQ((WiFiLink{-120, 0, std::nullopt}.signalFraction()), 0.0);
    EXPECT_DOUBLE_EQ((WiFiLink{-30, 0, std::nullopt}.signalFraction()), 1.0);
    EXPECT_DOUBLE_EQ((WiFiLink{-10, 0, std::nullopt}.signalFraction()), 1.0);
}

TEST(WiFiLink, equalOnlyWhenAllThreeFieldsAre) {
    const WiFiLink link{-60, 866.7, "Wi-Fi 5"};
    EXPECT_EQ(link, (WiFiLink{-60, 866.7, "Wi-Fi 5"}));
    EXPECT_NE(link, (WiFiLink{-61, 866.7, "Wi-Fi 5"}));
    EXPECT_NE(link, (WiFiLink{-60, 780, "Wi-Fi 5"}));
    EXPECT_NE(link, (WiFiLink{-60, 866.7, std::nullopt}));
}

TEST(WiFiReader, standardFromPHYModeAndBand) {
    struct Case {
        std::int64_t mode;
        std::optional<std::int64_t> band;
        std::optional<std::string> standard;
    };
    // The band matters for mode 6 alone, where 3 adds the E. Modes above 7 count as Wi-Fi 7, while
    // 0 and negative modes have no standard.
    const Case cases[] = {
        {0, 2, std::nullopt},  {1, 2, "Wi-Fi"},   {2, 1, "Wi-Fi"},
        {3, 1, "Wi-Fi"},       {4, 1, "Wi-Fi 4"}, {5, 2, "Wi-Fi 5"},
        {6, 3, "Wi-Fi 6E"},    {6, 2, "Wi-Fi 6"}, {6, std::nullopt, "Wi-Fi 6"},
        {6, 0, "Wi-Fi 6"},     {7, 3, "Wi-Fi 7"}, {9, 1, "Wi-Fi 7"},
        {-1, 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wifiStandard(c.mode, c.band), c.standard) << c.mode << " band " << c.band.value_or(-1);
}

TEST(WiFiReader, readsTheDefaultInterface) {
    platform::WiFiInterfaceState state{true, -58, 1200.9, 6, 3};
    EXPECT_EQ(readWith(state), (WiFiLink{-58, 1200.9, "Wi-Fi 6E"}));
    // Losing the band must not lose the link; it just falls back from 6E to 6.
    state.channelBand = std::nullopt;
    EXPECT_EQ(readWith(state), (WiFiLink{-58, 1200.9, "Wi-Fi 6"}));
}

TEST(WiFiReader, absentWithoutInterfacePowerOrAssociation) {
    EXPECT_EQ(readWith(std::nullopt), std::nullopt);
    EXPECT_EQ(readWith(platform::WiFiInterfaceState{false, -50, 300, 5, 2}), std::nullopt);
    EXPECT_EQ(readWith(platform::WiFiInterfaceState{true, 0, 0, 0, std::nullopt}), std::nullopt);
    // A signal of 0 means not associated, even when rate, mode and band look valid.
    EXPECT_EQ(readWith(platform::WiFiInterfaceState{true, 0, 300, 5, 2}), std::nullopt);
    // A reader without a client is allowed and reports nothing.
    EXPECT_EQ(WiFiReader(nullptr).read(), std::nullopt);
}
