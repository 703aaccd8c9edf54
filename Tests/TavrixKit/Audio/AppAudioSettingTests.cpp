/*
 * Checks when an app's audio settings count as untouched, and how a map of them is read from and
 * written to JSON. The first two tests run tables of cases, with the case's text added to a
 * failure. The last one feeds the encoder's output back to the parser, so both sides must agree on
 * the stored form.
 */
#include "TavrixKit/Audio/AppAudioSetting.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using nlohmann::json;

TEST(AppAudioSetting, fullVolumeCountsFromPointNineNineNine) {
    struct Case {
        const char* what;
        AppAudioSetting setting;
        bool isDefault;
        // Narrower than isDefault: half volume on A leaves B untouched, while mute, a chosen
        // output or an overall 0.998 counts against B too.
        bool untouchedOnB;
    } cases[] = {
        {"plain", {}, true, true},
        {"a volume of 0.9995 on A", {1.0, {{"A", 0.9995}}, false, {}}, true, true},
        {"0.998 overall", {0.998, {}, false, {}}, false, false},
        {"half on A only", {1.0, {{"A", 0.5}}, false, {}}, false, true},
        {"half on B", {1.0, {{"B", 0.5}}, false, {}}, false, false},
        {"muted", {1.0, {}, true, {}}, false, false},
        {"a chosen output", {1.0, {}, false, "A"}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.setting.isDefault(), c.isDefault) << c.what;
        EXPECT_EQ(c.setting.isUntouched("B"), c.untouchedOnB) << c.what;
    }
}

TEST(AppAudioSetting, readsTheStoredForm) {
    struct Case {
        const char* text;
        // nullopt means one mistyped member refuses the whole map; out-of-range volumes are
        // clamped instead (1.7 to 1.0, -0.2 to 0.0), and unknown keys are skipped.
        std::optional<AppAudioSettings> expected;
    } cases[] = {
        {R"({"a":{}})", AppAudioSettings{{"a", {}}}},
        {R"({"a":{"volume":0.5,"volumes":{"x":0.25},"muted":true,"outputUID":"x","extra":[1]}})",
         AppAudioSettings{{"a", {0.5, {{"x", 0.25}}, true, "x"}}}},
        {R"({"a":{"volume":1.7,"volumes":{"x":-0.2}}})", AppAudioSettings{{"a", {1.0, {{"x", 0.0}}, false, {}}}}},
        {R"({"a":{"volume":"loud"}})", std::nullopt},
        {R"({"a":{"muted":1}})", std::nullopt},
        {R"({"a":{"volumes":[0.5]}})", std::nullopt},
        {R"({"a":{"outputUID":3}})", std::nullopt},
        {R"({"a":5})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {R"("text")", std::nullopt},
    };
    // json::parse throws on malformed text, so each case must be valid JSON.
    for (const auto& c : cases)
        EXPECT_EQ(parseAppAudioSettings(json::parse(c.text)), c.expected) << c.text;
}

TEST(AppAudioSetting, writesEveryMemberButAnAbsentOutput) {
    AppAudioSettings settings{{"a", {0.5, {}, false, {}}}, {"b", {1.0, {{"x", 0.2}}, true, "x"}}};
    auto stored = encodeAppAudioSettings(settings);
    EXPECT_EQ(stored, json::parse(R"({"a":{"volume":0.5,"volumes":{},"muted":false},
                                      "b":{"volume":1.0,"volumes":{"x":0.2},"muted":true,"outputUID":"x"}})"));
    EXPECT_EQ(parseAppAudioSettings(stored), settings);
}
