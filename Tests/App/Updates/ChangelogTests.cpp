/*
 * Covers the changelog from JSON text to what WhatsNew and ChangeLook derive for display. Decoding
 * is all or nothing: one missing or mistyped known key yields no changelog, while unknown keys are
 * skipped. The tests edit a small valid document and decode it, or build releases directly, then
 * check colours, the choice of release, the due-once notice and the display texts. The last test
 * instead loads the app's own changelog, so it also guards the content: the running version, the
 * symbols and the pictures.
 */
#include "TestSettings.hpp"
#include "Updates/AppInfo.hpp"
#include "Updates/ChangeLook.hpp"
#include "Updates/ChangelogResource.hpp"
#include "Updates/WhatsNew.hpp"
#include "Vocabulary/Symbols.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tavrix;
using namespace tavrix::app;
using Json = nlohmann::json;

namespace {

/// A small valid changelog: two areas, two kinds, two releases.
Json validDocument() {
    // Unknown keys sit at three levels, in an item, in a release and at the top, and one image is
    // null. Each call parses anew, so a test may change its copy freely.
    return Json::parse(R"({
      "areas": {
        "ui": {"name": "Interface", "light": "#112233", "dark": "#445566", "symbol": "cpu"},
        "sound": {"name": "Sound", "light": "#BE2BC0", "dark": "#F171F4", "symbol": "speaker.wave.2.fill"}
      },
      "kinds": {"new": {"name": "New", "color": "#2FA84F"}, "fixed": {"name": "Fixed", "color": "#D99A00"}},
      "releases": [
        {"version": "2.1.0", "build": 214, "date": "12 May 2025", "title": "Sound", "summary": "Sound for each app.",
         "items": [
           {"area": "ui", "kind": "new", "title": "A", "text": "a", "image": "a.png", "extra": 1},
           {"area": "sound", "kind": "fixed", "title": "B", "text": "b", "image": null}
         ], "note": "ignored"},
        {"version": "2.0.3", "build": 200, "date": "1 April 2025", "title": "Fixes", "summary": "Fixes.", "items": []}
      ],
      "comment": "unknown keys are ignored"
    })");
}

// Goes back through text, so edits made to the Json pass through the decoder's own parsing too.
std::optional<Changelog> decode(const Json& document) {
    return decodeChangelog(document.dump());
}

Changelog::Item item(std::string title, std::optional<std::string> image = std::nullopt, std::string area = "ui") {
    return {std::move(area), "new", std::move(title), "text", std::move(image)};
}

} // namespace

TEST(Changelog, decodesEveryFieldAndIgnoresUnknownKeys) {
    auto changelog = decode(validDocument());
    ASSERT_TRUE(changelog);
    ASSERT_EQ(changelog->releases.size(), 2u);
    const auto& first = changelog->releases[0];
    EXPECT_EQ(first.version, "2.1.0");
    EXPECT_EQ(first.build, 214);
    EXPECT_EQ(first.date, "12 May 2025");
    ASSERT_EQ(first.items.size(), 2u);
    EXPECT_EQ(first.items[0].image, "a.png");
    EXPECT_EQ(first.items[1].image, std::nullopt); // null reads like no key
    EXPECT_EQ(changelog->areas.at("ui").symbol, "cpu");
    EXPECT_EQ(changelog->kinds.at("fixed").color, "#D99A00");
}

TEST(Changelog, aMissingKeyOrAWrongTypeAnywhereMakesTheWholeChangelogNone) {
    // Each case changes a single spot of an otherwise valid document, so a failure points at one
    // rule. The pointer's path names object keys and array positions.
    struct Case {
        const char* name;
        Json::json_pointer at;
        // Json(nullptr) isn't none: it writes a null in place of the value. Null is refused for a
        // kind's colour, while an image may be null.
        std::optional<Json> value; ///< none: the key is removed
    } cases[] = {
        {"no areas", Json::json_pointer("/areas"), std::nullopt},
        {"no kinds", Json::json_pointer("/kinds"), std::nullopt},
        {"no releases", Json::json_pointer("/releases"), std::nullopt},
        {"area without name", Json::json_pointer("/areas/ui/name"), std::nullopt},
        {"area without light", Json::json_pointer("/areas/ui/light"), std::nullopt},
        {"area without dark", Json::json_pointer("/areas/ui/dark"), std::nullopt},
        {"area without symbol", Json::json_pointer("/areas/sound/symbol"), std::nullopt},
        {"kind without name", Json::json_pointer("/kinds/new/name"), std::nullopt},
        {"kind without color", Json::json_pointer("/kinds/new/color"), std::nullopt},
        {"release without version", Json::json_pointer("/releases/1/version"), std::nullopt},
        {"release without build", Json::json_pointer("/releases/1/build"), std::nullopt},
        {"release without date", Json::json_pointer("/releases/0/date"), std::nullopt},
        {"release without title", Json::json_pointer("/releases/0/title"), std::nullopt},
        {"release without summary", Json::json_pointer("/releases/0/summary"), std::nullopt},
        {"release without items", Json::json_pointer("/releases/0/items"), std::nullopt},
        {"item without area", Json::json_pointer("/releases/0/items/0/area"), std::nullopt},
        {"item without kind", Json::json_pointer("/releases/0/items/0/kind"), std::nullopt},
        {"item without title", Json::json_pointer("/releases/0/items/1/title"), std::nullopt},
        {"item without text", Json::json_pointer("/releases/0/items/1/text"), std::nullopt},
        {"areas an array", Json::json_pointer("/areas"), Json::array()},
        {"kinds a text", Json::json_pointer("/kinds"), Json("new")},
        {"releases an object", Json::json_pointer("/releases"), Json::object()},
        {"an area a text", Json::json_pointer("/areas/ui"), Json("ui")},
        {"a colour a number", Json::json_pointer("/areas/ui/light"), Json(0x112233)},
        {"a kind's colour null", Json::json_pointer("/kinds/new/color"), Json(nullptr)},
        {"a version a number", Json::json_pointer("/releases/0/version"), Json(2.1)},
        {"a build a text", Json::json_pointer("/releases/0/build"), Json("214")},
        {"a build with a fraction", Json::json_pointer("/releases/0/build"), Json(214.5)},
        {"a build written as a double", Json::json_pointer("/releases/0/build"), Json(214.0)},
        {"a build beyond 64 bits", Json::json_pointer("/releases/0/build"), Json(std::uint64_t(1) << 63)},
        {"a release a text", Json::json_pointer("/releases/1"), Json("2.0.3")},
        {"items an object", Json::json_pointer("/releases/1/items"), Json::object()},
        {"an item null", Json::json_pointer("/releases/0/items/0"), Json(nullptr)},
        {"a title a number", Json::json_pointer("/releases/0/items/0/title"), Json(1)},
        {"an image a number", Json::json_pointer("/releases/0/items/0/image"), Json(1)},
        {"an image a Boolean", Json::json_pointer("/releases/0/items/0/image"), Json(false)},
        {"an image an array", Json::json_pointer("/releases/0/items/0/image"), Json::array({"a.png"})},
    };
    for (const auto& c : cases) {
        Json document = validDocument();
        if (c.value) {
            // A build must be written as an integer: 214.0 is dumped with its fraction and
            // refused, and so is 2^63, one more than a signed 64-bit number holds.
            document[c.at] = *c.value;
        } else {
            // For /areas/ui/name this erases name from the object at /areas/ui. Erasing by key
            // works on objects and throws on an array, so a removal case must end in a key, not in
            // an index.
            document[c.at.parent_pointer()].erase(c.at.back());
        }
        EXPECT_FALSE(decode(document)) << c.name;
    }
    // These skip the helper because dump() can't leave out a closing brace and throws on a byte
    // that isn't UTF-8. That byte sits in an unknown key's value and still spoils the whole
    // changelog.
    EXPECT_FALSE(decodeChangelog(""));
    EXPECT_FALSE(decodeChangelog("[]"));
    EXPECT_FALSE(decodeChangelog("{\"areas\": {}, \"kinds\": {}, \"releases\": []"));
    EXPECT_FALSE(decodeChangelog("{\"areas\": {}, \"kinds\": {}, \"releases\": [], \"x\": \"\xff\"}"));
    // The largest build that fits, and an empty changelog, are fine.
    Json document = validDocument();
    // The parser stores non-negative integers as unsigned, so the decoder has to take an unsigned
    // number up to this limit as well as a signed one such as -3.
    document["releases"][0]["build"] = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(decode(document));
    document["releases"][0]["build"] = -3;
    EXPECT_TRUE(decode(document));
    EXPECT_TRUE(decodeChangelog(R"({"areas": {}, "kinds": {}, "releases": []})"));
}

TEST(Changelog, hexReadsBase16BetweenHashesAndIsBlackOtherwise) {
    // Hashes are stripped from both ends, then one plus sign may come before the digits. The rest
    // must be base 16 to the last character, so a space, an inner hash or 0x gives 0. Length isn't
    // limited but the value is: 0000000000ff is 255, while 1FFFFFFFF needs 33 bits and gives 0.
    // FFF isn't doubled to FFFFFF.
    struct Case {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"#0071E3", 0x0071E3},
        {"0071e3", 0x0071E3},
        {"##0071E3##", 0x0071E3},
        {"#+0071E3", 0x0071E3},
        {"FFF", 0x000FFF},
        {"#FFFFFFFF", 0xFFFFFFFF},
        {"0000000000ff", 0xFF},
        {"", 0},
        {"#", 0},
        {"###", 0},
        {"# 0071E3", 0},
        {"0071E3 ", 0},
        {"#0071G3", 0},
        {"#1FFFFFFFF", 0},
        {"-1", 0},
        {"++1", 0},
        {"0x12", 0},
        {"#12#34", 0},
        {"+", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Changelog::hex(c.text), c.value) << c.text;

    // Colours use the low 24 bits.
    Changelog changelog;
    // The light text reads as 0xFF112233; the leading FF is dropped, not taken as opacity. The
    // dark one isn't hexadecimal and so resolves to black.
    changelog.areas["ui"] = {"Interface", "#FF112233", "zz", "cpu"};
    auto color = changelog.color("ui");
    ASSERT_TRUE(color);
    EXPECT_EQ(color->resolve(false), (Rgba{0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1}));
    EXPECT_EQ(color->resolve(true), (Rgba{0, 0, 0, 1}));
    EXPECT_FALSE(changelog.color("sound"));
    // An unknown area has no colour, but an unknown kind gets this fallback.
    EXPECT_EQ(changelog.kindColor("unknown"), 0x0071E3u);
}

TEST(Changelog, releaseFindsTheFirstOfEqualVersions) {
    Json document = validDocument();
    document["releases"][1]["version"] = "2.1.0";
    auto changelog = decode(document);
    ASSERT_TRUE(changelog);
    ASSERT_TRUE(changelog->release("2.1.0"));
    EXPECT_EQ(changelog->release("2.1.0")->build, 214);
    // Versions match as whole texts; a prefix finds nothing.
    EXPECT_FALSE(changelog->release("2.1"));
    EXPECT_FALSE(changelog->release(""));
}

TEST(WhatsNew, releaseIsTheRunningVersionsElseTheFirst) {
    auto changelog = decode(validDocument());
    ASSERT_TRUE(changelog);
    EXPECT_EQ(WhatsNew::release(&*changelog, "2.0.3")->version, "2.0.3");
    // 2.1.1 has no release, so the first in the list is returned instead.
    EXPECT_EQ(WhatsNew::release(&*changelog, "2.1.1")->version, "2.1.0");
    EXPECT_EQ(WhatsNew::release(nullptr, "2.1.0"), nullptr);
    Changelog empty;
    EXPECT_EQ(WhatsNew::release(&empty, "2.1.0"), nullptr);
    EXPECT_EQ(WhatsNew::currentVersion({"2.1.0", "1", std::nullopt, std::nullopt}), "2.1.0");
    EXPECT_EQ(WhatsNew::currentVersion({}), "");
}

TEST(WhatsNew, takePendingIsDueOnceAfterAChangeOfVersionWithItsRelease) {
    auto changelog = decode(validDocument());
    ASSERT_TRUE(changelog);
    struct Step {
        const char* version;
        bool due;
    };
    // Due needs a stored text that differs from the running version, and a release with exactly
    // the running version. 2.1.1 therefore isn't due, though WhatsNew::release would fall back to
    // the first release for it. The direction doesn't matter: going from 2.1.0 back to 2.0.3 is
    // due too.
    struct Case {
        const char* name;
        std::optional<SettingsStore::Value> stored;
        const Changelog* changelog;
        std::vector<Step> steps;
    } cases[] = {
        {"first run", std::nullopt, &*changelog, {{"2.1.0", false}, {"2.1.0", false}}},
        {"same version", Json("2.1.0"), &*changelog, {{"2.1.0", false}}},
        {"update with its release", Json("2.0.3"), &*changelog, {{"2.1.0", true}, {"2.1.0", false}}},
        {"update without a release", Json("2.0.3"), &*changelog, {{"2.1.1", false}, {"2.1.1", false}}},
        {"downgrade", Json("2.1.0"), &*changelog, {{"2.0.3", true}}},
        {"no changelog", Json("2.0.3"), nullptr, {{"2.1.0", false}}},
        {"a seen version of another type", Json(203), &*changelog, {{"2.1.0", false}, {"2.0.3", true}}},
    };
    for (const auto& c : cases) {
        test::MapSettings settings;
        if (c.stored) settings.set("whatsNewSeenVersion", *c.stored);
        for (const auto& step : c.steps) {
            EXPECT_EQ(WhatsNew::takePending(settings, step.version, c.changelog), step.due) << c.name;
            // The version is saved whether or not the notice is due, so a second call with the
            // same version isn't due. A stored number, 203, counts as no version, yet it's
            // overwritten with 2.1.0, so the step to 2.0.3 is due.
            EXPECT_EQ(settings.value("whatsNewSeenVersion"), Json(step.version)) << c.name;
        }
    }
}

TEST(WhatsNew, heroIsTheFirstItemWithAPictureAndHighlightsLeaveItsTitleOut) {
    // Hero and highlights are positions in items, not copies. Highlights stop at four and skip
    // items with the hero's title: with H at 0 and 2, only 1 and 3 remain.
    struct Case {
        const char* name;
        std::vector<Changelog::Item> items;
        std::optional<std::size_t> hero;
        std::vector<std::size_t> highlights;
    } cases[] = {
        {"three without pictures", {item("1"), item("2"), item("3")}, std::nullopt, {0, 1, 2}},
        {"nine, the third with a picture",
         {item("1"), item("2"), item("3", "p.png"), item("4"), item("5"), item("6"), item("7"), item("8"), item("9")},
         2,
         {0, 1, 3, 4}},
        {"two share the hero's title", {item("H", "p.png"), item("2"), item("H"), item("4")}, 0, {1, 3}},
        {"later pictures are highlights", {item("1", "a.png"), item("2", "b.png")}, 0, {1}},
        {"empty", {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        Changelog::Release release{"2.1.0", 1, "d", "t", "s", c.items};
        EXPECT_EQ(WhatsNew::hero(release), c.hero) << c.name;
        EXPECT_EQ(WhatsNew::highlights(release), c.highlights) << c.name;
        EXPECT_EQ(WhatsNew::seeAllTitle(release.items.size()), "See all " + std::to_string(c.items.size()) + " changes")
            << c.name;
    }
    EXPECT_EQ(WhatsNew::seeAllTitle(1), "See all 1 changes");
}

TEST(WhatsNew, picturesKeepTheirProportions) {
    // Height is width × picture height / picture width: 512 × 640 / 1024 = 320. A picture width of
    // 0 counts as 1, which avoids a division by zero and gives 512 × 3 = 1536.
    EXPECT_DOUBLE_EQ(WhatsNew::pictureHeight(512, 1024, 640), 320);
    EXPECT_DOUBLE_EQ(WhatsNew::pictureHeight(512, 0, 3), 1536);
    EXPECT_DOUBLE_EQ(WhatsNew::pictureHeight(512, 512, 0), 0);
}

TEST(WhatsNew, linesAndDotsOfARelease) {
    Changelog::Release release{
        "2.1.0", 1,   "12 May 2025",
        "t",     "s", {item("1", std::nullopt, "ui"), item("2", std::nullopt, "sound"), item("3", std::nullopt, "ui")}};
    EXPECT_EQ(WhatsNew::countLine(release), "12 May 2025 · 3 changes");
    // Each area appears once and in sorted order, so sound precedes ui although a ui item comes
    // first.
    EXPECT_EQ(WhatsNew::areaDots(release), (std::vector<std::string>{"sound", "ui"}));
    release.items.resize(1);
    EXPECT_EQ(WhatsNew::countLine(release), "12 May 2025 · 1 changes");
}

TEST(ChangeLook, areasAndKindsWithTheirFallbacks) {
    auto changelog = decode(validDocument());
    ASSERT_TRUE(changelog);
    using ChangeLook::Fill;

    const auto known = ChangeLook::area(&*changelog, "ui");
    EXPECT_EQ(known, (ChangeLook::Area{"Interface", "cpu", AdaptiveColor::adaptive(0x112233, 0x445566), Fill::area}));
    // A key missing from the changelog is turned into a name by capitalising it and gets no
    // colour; without any changelog the name is empty and the fill is the accent.
    EXPECT_EQ(ChangeLook::area(&*changelog, "menu bar"),
              (ChangeLook::Area{"Menu Bar", "sparkles", std::nullopt, Fill::secondary}));
    EXPECT_EQ(ChangeLook::area(nullptr, "ui"), (ChangeLook::Area{"", "sparkles", std::nullopt, Fill::accent}));

    EXPECT_EQ(ChangeLook::kind(&*changelog, "new"), (ChangeLook::Kind{"NEW", 0x2FA84F}));
    // With no entry for the kind, the label is its key in upper case and the colour is the
    // fallback; without a changelog the label is made the same way but there's no colour at all.
    EXPECT_EQ(ChangeLook::kind(&*changelog, "perf"), (ChangeLook::Kind{"PERF", 0x0071E3}));
    EXPECT_EQ(ChangeLook::kind(nullptr, "new"), (ChangeLook::Kind{"NEW", std::nullopt}));

    // A word starts after a space or a hyphen, and its other letters are lowered. The 3 in 3d is
    // the first character of its word, so the d stays small; spaces are kept as they are.
    struct Case {
        const char* text;
        const char* capitalized;
    } cases[] = {
        {"menu bar", "Menu Bar"},       {"MENU bar", "Menu Bar"}, {"ui", "Ui"},
        {"notch-panel", "Notch-Panel"}, {"3d view", "3d View"},   {"", ""},
        {"  two  ", "  Two  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeLook::capitalized(c.text), c.capitalized) << c.text;
}

TEST(Changelog, theAppCarriesAValidChangelogWithTheRunningRelease) {
    ChangelogResource::useFolder({});
    const Changelog* changelog = ChangelogResource::shared();
    ASSERT_NE(changelog, nullptr);
    // Raising the app's version without adding a release of the same version to the changelog
    // fails here.
    const std::string current = WhatsNew::currentVersion(AppInfo::build());
    ASSERT_NE(changelog->release(current), nullptr) << current;
    for (const auto& [key, area] : changelog->areas)
        EXPECT_TRUE(Symbols::contains(area.symbol)) << key;
    // Items without a picture are skipped; each named picture must load.
    for (const auto& release : changelog->releases)
        for (const auto& change : release.items)
            if (change.image) EXPECT_TRUE(ChangelogResource::image(change.image)) << *change.image;
    // Decoded once: the same object on every use.
    EXPECT_EQ(ChangelogResource::shared(), changelog);
}
