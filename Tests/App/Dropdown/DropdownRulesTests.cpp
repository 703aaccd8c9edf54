/*
 * Checks the rules that turn stored settings, snapshots and audio outputs into what the dropdown
 * shows: which page opens, which apps are listed in which order, and the exact words of figures,
 * labels and tooltips. No window or QML is loaded. The tests build plain values, pass them to
 * Dropdown, CompactSound or usingTheMost, and compare what comes back, mainly from tables with one
 * case to a row. They share no state, so they can run in any order.
 */
#include "Dropdown/Dropdown.hpp"
#include "Fixtures.hpp"
#include "SoundControls/CompactSound.hpp"
#include "Vocabulary/UsingTheMost.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// The id doubles as the second constructor argument, so a test can tell apps apart by one word.
// `cpu` counts cores (2.0 is two busy cores) and `memory` counts bytes.
AppUsage usage(std::string id, double cpu, std::uint64_t memory, std::optional<std::string> bundle = std::nullopt) {
    AppUsage app({AppIdentity::Kind::app, id}, id, std::move(bundle), cpu, memory, 1);
    return app;
}

// Keeps the order of the list, so comparing the result checks the ranking as well as which apps
// are in it.
std::vector<std::string> ids(const std::vector<AppUsage>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps)
        out.push_back(app.id());
    return out;
}

} // namespace

// A stored name that is not a tab falls back to the overview instead of failing. The match is
// exact: "cpu" opens the CPU page, but "CPU" does not.
TEST(DropdownTabs, storedPageMapsToATabOrOverview) {
    struct Case {
        const char* stored;
        Section::Kind shown;
    } cases[] = {
        {"overview", Section::overview},   {"cpu", Section::cpu},
        {"network", Section::network},     {"sound", Section::sound},
        {"bluetooth", Section::bluetooth}, {"insights", Section::overview},
        {"", Section::overview},           {"CPU", Section::overview},
        {"nonsense", Section::overview},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dropdown::selection(c.stored), c.shown) << c.stored;
    EXPECT_EQ(Dropdown::tabs().size(), 9u);

    // Temperature has no page of its own and opens the CPU page; the other metrics here open the
    // page of the same name.
    struct Opens {
        Metric::Kind metric;
        Section::Kind page;
    } opens[] = {{Metric::cpu, Section::cpu},        {Metric::memory, Section::memory},
                 {Metric::gpu, Section::gpu},        {Metric::power, Section::power},
                 {Metric::disk, Section::disk},      {Metric::temperature, Section::cpu},
                 {Metric::network, Section::network}};
    for (const auto& o : opens)
        EXPECT_EQ(Dropdown::pageFor(o.metric), o.page);
    EXPECT_EQ(Dropdown::tileHelp(Section::memory), "Open Memory");
    // rfind from position 0 compared with 0 is a test for a prefix, so the rest of this help text
    // may change freely.
    EXPECT_EQ(Dropdown::tileHelp(Section::cpu).rfind("Load is how many tasks", 0), 0u);
}

// An app ranks by the larger of its share of the cores and its share of the memory. With 8 cores
// and 16 GB, "memory-heavy" gets 6/16 = 0.375, "two-cores" and "tie" get 2/8 = 0.25 and
// "lower-case" gets 2/16 = 0.125. The tied pair stays in the order it came in. "finder" would also
// reach 3/8 = 0.375 but is left out for its /System/Library path; the lower-case path does not
// match.
TEST(DropdownUsingTheMost, ranksByTheLargerShareKeepingTiesAndLeavingOutSystemBundles) {
    LiveSnapshot s;
    s.cpu = CPUSnapshot{};
    s.cpu->perCore = std::vector<double>(8, 0);
    s.memory = MemorySnapshot{};
    s.memory->total = 16ull << 30;
    s.apps = {usage("two-cores", 2.0, 1ull << 30, "/Applications/A.app"),
              usage("memory-heavy", 0.1, 6ull << 30, "/Applications/Safari.app"),
              usage("finder", 3.0, 1, "/System/Library/CoreServices/Finder.app"),
              usage("lower-case", 0.0, 2ull << 30, "/system/library/x.app"),
              usage("tie", 2.0, 1ull << 30),
              usage("idle", 0, 0)};
    EXPECT_EQ(ids(usingTheMost(s)),
              (std::vector<std::string>{"memory-heavy", "two-cores", "tie", "lower-case", "idle"}));
    // The busiest list drops "idle", whose share is zero, though usingTheMost keeps it.
    EXPECT_EQ(ids(Dropdown::busiest(s)), (std::vector<std::string>{"memory-heavy", "two-cores", "tie", "lower-case"}));

    // The shares are then 0.5/1 for "a" and 2/1 for "b", so "b" leads and nothing is divided by
    // zero.
    LiveSnapshot bare; // no CPU or memory figures: one core, one byte
    bare.apps = {usage("a", 0.5, 0), usage("b", 0, 2)};
    EXPECT_EQ(ids(usingTheMost(bare)), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(Dropdown::busiest(LiveSnapshot{}).empty());
}

// On the CPU page "b" is left out at zero and "f", sixth with 0.05, falls to the limit of five.
// "a" and "c" tie at 0.2 and keep their order.
TEST(DropdownMetricPage, candidatesRankedAboveZeroAtMostFive) {
    LiveSnapshot s;
    s.apps = {usage("a", 0.2, 500), usage("b", 0.0, 900), usage("c", 0.2, 100), usage("d", 0.9, 0),
              usage("e", 0.1, 0),   usage("f", 0.05, 0),  usage("g", 0.3, 0)};
    AppUsage heavy = usage("heavy", 0, 5000);
    AppUsage listed = usage("a", 0, 99999);
    AppUsage system({AppIdentity::Kind::system, "Linux System"}, "System", std::nullopt, 0, 99999, 1);
    // The memory page adds these apps to the ordinary list. "heavy" is new and leads with 5000;
    // the second "a" is ignored, so the first one's 500 counts rather than 99999; the system entry
    // is left out.
    s.memoryHeavyApps = {heavy, listed, system};
    AppUsage down = usage("down", 0, 0);
    down.networkInRate = 100;
    AppUsage up = usage("up", 0, 0);
    up.networkOutRate = 150;
    AppUsage quiet = usage("quiet", 0, 0);
    // Listed with the idle app first and the busiest last, so the expected order can't come from
    // the input order. "up" with 150 out goes before "down" with 100 in.
    s.networkApps = {quiet, down, up};

    struct Case {
        Section::Kind page;
        std::vector<std::string> expected;
    } cases[] = {
        {Section::cpu, {"d", "g", "a", "c", "e"}},
        {Section::memory, {"heavy", "b", "a", "c"}},
        {Section::network, {"up", "down"}},
        {Section::gpu, {}},
        {Section::overview, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(Dropdown::pageApps(c.page, s)), c.expected) << Section(c.page).rawValue();
    EXPECT_EQ(Dropdown::pageTitle(Section::gpu), "Apps using the GPU");
    EXPECT_EQ(Dropdown::pageTitle(Section::sound), "Apps");
}

// The fastest fan is shown. 800, 1850 and 1790 give 1850, which rounds to "1.9k"; the average,
// 1480, would have read "1.5k". From 1000 rpm the figure switches to thousands with one decimal.
TEST(DropdownFigures, fanValueAndQuitToast) {
    struct Case {
        std::vector<double> rpm;
        std::string value, unit;
    } cases[] = {
        {{}, "None", ""},
        {{2400}, "2.4k", "rpm"},
        {{950}, "950", "rpm"},
        {{1000}, "1.0k", "rpm"},
        {{800, 1850, 1790}, "1.9k", "rpm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dropdown::fanValue(c.rpm), std::make_pair(c.value, c.unit));
    // This is 1.2 times 2^30 bytes, so the toast counts 1024-based gigabytes; decimal ones would
    // read 1.3.
    AppUsage app = usage("Safari", 0, 1288490189);
    app.name = "Safari";
    EXPECT_EQ(Dropdown::quitToast(app), "Safari quit \xC2\xB7 1.2 GB freed");
}

// A line break in the version becomes a space, so the button keeps to one line. Tags are passed
// through as they are, neither removed nor escaped.
TEST(DropdownUpdate, buttonTextsShowTheVersionOnOneLine) {
    struct Case {
        const char* version;
        const char* label;
        const char* help;
    } cases[] = {
        {"2.1.0", "Update ready \xC2\xB7 2.1.0", "Install Tavrix 2.1.0"},
        {"2.1\n<b>beta</b>", "Update ready \xC2\xB7 2.1 <b>beta</b>", "Install Tavrix 2.1 <b>beta</b>"},
        {"", "Update ready \xC2\xB7 ", "Install Tavrix "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dropdown::updateLabel(c.version), c.label);
        EXPECT_EQ(Dropdown::updateHelp(c.version), c.help);
    }
}

// The name is tried before the transport: a USB headphone amp gets headphones, not the hifispeaker
// that other USB outputs fall back to. Case doesn't matter ("BEATS"), and a name with both Pro and
// Max gets the Pro symbol. A name that settles nothing leaves the choice to the transport, as
// "Office" over AirPlay shows.
TEST(DropdownSound, outputSymbolByNameThenTransport) {
    using T = AudioOutput::Transport;
    struct Case {
        const char* name;
        T transport;
        const char* symbol;
    } cases[] = {
        {"AirPods Max", T::bluetooth, "airpodsmax"},
        {"AirPods ProMax", T::bluetooth, "airpodspro"},
        {"Someone's AirPods", T::bluetooth, "airpods"},
        {"BEATS Studio Headphones", T::bluetooth, "beats.headphones"},
        {"HomePod mini", T::airPlay, "homepod.mini"},
        {"Kitchen HomePod", T::airPlay, "homepod"},
        {"USB Headphone Amp", T::usb, "headphones"},
        {"Gaming Headset", T::usb, "headphones"},
        {"Galaxy Buds2", T::bluetooth, "headphones"},
        {"MacBook Pro Speakers", T::builtIn, "laptopcomputer"},
        {"iMac Speakers", T::builtIn, "desktopcomputer"},
        {"Mac Studio Speakers", T::builtIn, "macmini"},
        {"Built-in Audio Analog Stereo", T::builtIn, "speaker.wave.2"},
        {"LG TV", T::display, "tv"},
        {"DELL U2720Q", T::display, "display"},
        {"Living Room TV", T::airPlay, "tv"},
        {"Office", T::airPlay, "airplayaudio"},
        {"Null Output", T::virtual_, "waveform"},
        {"Focusrite Scarlett", T::usb, "hifispeaker"},
        {"Speaker", T::other, "hifispeaker"},
    };
    for (const auto& c : cases) {
        AudioOutput o;
        o.name = c.name;
        o.transport = c.transport;
        EXPECT_EQ(CompactSound::symbol(o), c.symbol) << c.name;
    }
    EXPECT_EQ(CompactSound::symbol(std::nullopt), "speaker.wave.2");
}

// "External" and the computer's name are dropped from a label, but "USB" stays. No sound reading
// at all gives the plain word "Output".
TEST(DropdownSound, outputLabelsAndFigures) {
    SoundSnapshot sound;
    AudioOutput out;
    struct Label {
        const char* name;
        const char* label;
    } labels[] = {{"MacBook Pro Speakers", "Speakers"},
                  {"External Headphones", "Headphones"},
                  {"USB Headphones", "USB Headphones"},
                  {"Two\nLines", "Two Lines"}};
    for (const auto& l : labels) {
        out.name = l.name;
        sound.output = out;
        EXPECT_EQ(CompactSound::outputLabel(&sound), l.label);
    }
    EXPECT_EQ(CompactSound::outputLabel(nullptr), "Output");

    SoundSnapshot loud;
    loud.volume = 0.55;
    SoundSnapshot muted = loud;
    muted.isMuted = true;
    SoundSnapshot unknown;
    // During a drag to 0.37 the master and row figures follow the thumb, while the card's figure
    // takes no drag value and stays at 55. Mute wins over a drag. A reading without a volume and
    // no reading at all both show a dash.
    struct Figure {
        const SoundSnapshot* sound;
        std::optional<double> dragging;
        const char* master;
        const char* card;
        const char* row;
    } figures[] = {
        {&loud, std::nullopt, "55%", "55", "55"},
        {&loud, 0.37, "37%", "55", "37"},
        {&muted, 0.37, "Muted", "Muted", "Muted"},
        {&unknown, std::nullopt, "\xE2\x80\x93%", "\xE2\x80\x93", "\xE2\x80\x93"},
        {nullptr, std::nullopt, "\xE2\x80\x93%", "\xE2\x80\x93", "\xE2\x80\x93"},
    };
    for (const auto& f : figures) {
        EXPECT_EQ(CompactSound::masterFigure(f.sound, f.dragging), f.master);
        EXPECT_EQ(CompactSound::cardFigure(f.sound), f.card);
        EXPECT_EQ(CompactSound::rowFigure(f.sound, f.dragging), f.row);
    }
}

// A stored output counts while its UID is in the list; otherwise the app is treated as having made
// no choice.
TEST(DropdownSound, perAppPickerFollowsTheChosenOutputWhileItIsListed) {
    AudioOutput speakers{1, "Speakers", "speakers-uid", AudioOutput::Transport::builtIn};
    AudioOutput phones{2, "Headphones", "phones-uid", AudioOutput::Transport::usb};
    std::vector<AudioOutput> outputs{speakers, phones};
    AppAudioSetting setting;
    EXPECT_FALSE(CompactSound::chosenOutput(setting, outputs));
    setting.outputUID = "phones-uid";
    auto chosen = CompactSound::chosenOutput(setting, outputs);
    ASSERT_TRUE(chosen);
    // The chosen output decides the symbol here, although the computer's default is the speakers.
    EXPECT_EQ(CompactSound::pickerSymbol(chosen, outputs, "speakers-uid"), "headphones");
    EXPECT_EQ(CompactSound::pickerHelp("Player", chosen), "Plays on Headphones");
    EXPECT_EQ(CompactSound::pickerAccessibleName("Player", chosen), "Player output: Headphones");

    setting.outputUID = "unplugged-uid"; // gone: same as the computer
    chosen = CompactSound::chosenOutput(setting, outputs);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(CompactSound::pickerSymbol(chosen, outputs, "speakers-uid"), "speaker.wave.2");
    // Without a choice the picker shows the default output's symbol. This line proves the lookup,
    // since the speakers and an unknown default give the same symbol.
    EXPECT_EQ(CompactSound::pickerSymbol(chosen, outputs, "phones-uid"), "headphones");
    EXPECT_EQ(CompactSound::pickerSymbol(chosen, outputs, std::nullopt), "speaker.wave.2");
    EXPECT_EQ(CompactSound::pickerHelp("Player", chosen), "Plays on the computer's output; choose where Player plays");
    EXPECT_EQ(CompactSound::pickerAccessibleName("Player", chosen), "Player output: same as the computer");
    EXPECT_EQ(CompactSound::muteHelp("Player", false), "Mute Player");
    EXPECT_EQ(CompactSound::muteHelp("Player", true), "Unmute Player");
}
