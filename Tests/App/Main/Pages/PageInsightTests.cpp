/*
 * Checks the headline and detail that each page's diagnosis gives, mostly as tables of cases. A
 * case starts from one plain machine, changes only what its rule looks at, runs one of the builder
 * lambdas and compares the whole result with the expected text. Many cases come in pairs on either
 * side of a threshold, so together they fix both its value and whether the value itself counts.
 * The expected strings also fix rounding and units. A change to `base` moves the starting point of
 * every table, so its figures have to stay clear of the thresholds.
 */
#include "Main/Pages/PageInsight.hpp"

#include "Fixtures.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace tavrix;
using namespace tavrix::app;

namespace {

using Kind = AppIdentity::Kind;

/// A plain machine: 4 cores at 40 % in use, 16 GiB without pressure, the GPU half busy, no apps.
LiveSnapshot base() {
    // These figures trigger no rule by themselves: CPU use of 0.4 is above the idle limit of 0.25,
    // and GPU use of 0.5 lies between idle (below 0.15) and fully busy (from 0.9). Of 16 GiB, 4
    // are held by apps and the other 12 are reported as available, so the cached 2 GiB count as
    // available.
    LiveSnapshot s;
    CPUSnapshot cpu;
    cpu.user = 0.3;
    cpu.system = 0.1;
    cpu.idle = 0.6;
    cpu.perCore = {0.4, 0.4, 0.4, 0.4};
    s.cpu = cpu;
    MemorySnapshot memory;
    memory.total = 16ull << 30;
    memory.app = 4ull << 30;
    memory.cached = 2ull << 30;
    memory.pressure = MemoryPressure::normal;
    s.memory = memory;
    GPUSnapshot gpu;
    gpu.device = 0.5;
    s.gpu = gpu;
    return s;
}

// An ordinary app, the kind that a diagnosis may name. CPU is in cores, so 2 means two cores kept
// busy.
AppUsage user(std::string name, double cpu = 0) {
    return test::app(Kind::app, "/apps/" + name + ".desktop", name, cpu, 1 << 20);
}

// The system's own group, which most rules pass over when they look for an app to name; the
// network's data total is the exception below.
AppUsage systemGroup(double cpu = 0) {
    return test::app(Kind::system, "Linux System", "Linux System", cpu, 1 << 20);
}

// `change` edits a fresh copy of the base machine and `build` picks the page, so cases do not
// depend on one another or on their order.
struct Case {
    const char* name;
    std::function<void(LiveSnapshot&)> change;
    std::function<PageInsight(const LiveSnapshot&)> build;
    PageInsight expected;
};

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        LiveSnapshot s = base();
        c.change(s);
        // The text after the comparison is only produced on a failure, when `build` runs again on
        // the same snapshot. The case name is the one clue to which row failed.
        EXPECT_EQ(c.build(s), c.expected)
            << c.name << ": got \"" << c.build(s).headline << "\" / \"" << c.build(s).detail << "\"";
    }
}

// Wrapped in lambdas so that each fits the single-argument `build` of a case while default
// arguments still apply. `cpuF` passes options explicitly, which turns the temperature in the
// detail into Fahrenheit.
auto cpu = [](const LiveSnapshot& s) { return PageInsight::cpu(s); };
auto cpuF = [](const LiveSnapshot& s) { return PageInsight::cpu(s, {false, true}); };
auto memory = [](const LiveSnapshot& s) { return PageInsight::memory(s); };
auto gpu = [](const LiveSnapshot& s) { return PageInsight::gpu(s); };
auto power = [](const LiveSnapshot& s) { return PageInsight::power(s); };
auto disk = [](const LiveSnapshot& s) { return PageInsight::disk(s); };
auto network = [](const LiveSnapshot& s) { return PageInsight::network(s); };

} // namespace

// An app counts as busy when it reaches both 40 % of the CPU in use and half a core, so each limit
// is tested where the other is already met. Heat starts at exactly 90 °C whatever the display
// unit: the Fahrenheit case prints 90 × 9 / 5 + 32 = 194.
TEST(PageInsight, cpuRulesOnBothSidesOfTheirThresholds) {
    const PageInsight busyGeneric{"Editor is busy.", "It is using most of the CPU right now."};
    runCases({
        // used 0.5 × 4 cores × 0.4 = 0.8: the 40 % rule decides above half a core.
        {"40% share reached",
         [](auto& s) {
             s.cpu->user = 0.5;
             s.cpu->system = 0;
             s.apps = {user("Editor", 0.8)};
         },
         cpu, busyGeneric},
        {"40% share missed",
         [](auto& s) {
             // 0.79 is well above half a core, so missing the 0.8 share alone is enough to lose
             // the busy headline.
             s.cpu->user = 0.5;
             s.cpu->system = 0;
             s.apps = {user("Editor", 0.79)};
         },
         cpu,
         {"Normal load.", "Editor is the busiest app."}},
        {"half a core reached",
         [](auto& s) {
             // With one core the share limit falls to 0.4 × 1 × 0.4 = 0.16, so half a core is the
             // limit that decides, and 0.5 itself passes.
             s.cpu->perCore = {0.4};
             s.apps = {user("Editor", 0.5)};
         },
         cpu, busyGeneric},
        {"half a core missed",
         [](auto& s) {
             // Three times the share limit of 0.16, yet just under half a core.
             s.cpu->perCore = {0.4};
             s.apps = {user("Editor", 0.49)};
         },
         cpu,
         {"Normal load.", "Editor is the busiest app."}},
        {"what the app is doing",
         [](auto& s) {
             // The note is put into the sentence as it stands, so it has to read well after
             // "It's".
             s.apps = {user("Editor", 2)};
             s.apps[0].note = "mostly compiling";
         },
         cpu,
         {"Editor is busy.", "It's mostly compiling right now. It drops back when it finishes."}},
        {"a growth note is not an activity",
         [](auto& s) {
             // As busy as in the case before; only the note differs. One about growing memory is
             // left out of the sentence.
             s.apps = {user("Editor", 2)};
             s.apps[0].note = "growing for 12 min";
         },
         cpu, busyGeneric},
        {"the system is never named",
         [](auto& s) {
             // The group's 3 cores would win easily, but it is skipped, and what remains is an app
             // too small to be called busy.
             s.apps = {systemGroup(3), user("Editor", 0.1)};
         },
         cpu,
         {"Normal load.", "Editor is the busiest app."}},
        {"idle below a quarter",
         [](auto& s) {
             // The idle figure is kept in step with the use: 1 − 0.249 = 0.751, shown as 75%.
             s.cpu->user = 0.249;
             s.cpu->system = 0;
             s.cpu->idle = 0.751;
         },
         cpu,
         {"Your computer is mostly idle.", "75% of the CPU is free."}},
        {"a quarter is not idle",
         [](auto& s) {
             s.cpu->user = 0.25;
             s.cpu->system = 0;
         },
         cpu,
         {"Normal load.", ""}},
        {"no CPU figures",
         [](auto& s) { s.cpu.reset(); },
         cpu,
         {"Your computer is mostly idle.", "–% of the CPU is free."}},
        {"no CPU figures, busy by half a core alone",
         [](auto& s) {
             // Without CPU figures there is no use to take 40 % of, so half a core alone decides.
             s.cpu.reset();
             s.apps = {user("Editor", 0.5)};
         },
         cpu, busyGeneric},
        {"hot at 90",
         [](auto& s) { s.cpuTemperature = 90; },
         cpu,
         {"The CPU is hot.", "90°C right now. Linux may slow it down to cool off."}},
        {"not hot below", [](auto& s) { s.cpuTemperature = 89.9; }, cpu, {"Normal load.", ""}},
        {"Fahrenheit detail, Celsius threshold",
         [](auto& s) { s.cpuTemperature = 90; },
         cpuF,
         {"The CPU is hot.", "194°F right now. Linux may slow it down to cool off."}},
        {"a temperature that is not a number",
         [](auto& s) { s.cpuTemperature = std::numeric_limits<double>::quiet_NaN(); },
         cpu,
         {"Normal load.", ""}},
    });
}

TEST(PageInsight, memoryRules) {
    // An app counts as growing by its note and a positive change together. The change is in bytes
    // and printed in whole binary megabytes: 100 << 20 reads "100 MB", and a single byte is enough
    // for the headline although it reads "0 MB".
    auto growing = [](std::string name, std::optional<std::int64_t> change) {
        AppUsage a = user(std::move(name));
        a.note = "growing for 12 min";
        a.memoryChange = change;
        return a;
    };
    runCases({
        {"rising",
         [&](auto& s) {
             // The first app has no growth note and is passed over, so a growing app need not lead
             // the list.
             s.apps = {user("Shell"), growing("Editor", 100 << 20)};
         },
         memory,
         {"Memory is rising.", "Editor grew 100 MB recently. Restarting it usually frees the memory."}},
        {"one byte is enough",
         [&](auto& s) { s.apps = {growing("Editor", 1)}; },
         memory,
         {"Memory is rising.", "Editor grew 0 MB recently. Restarting it usually frees the memory."}},
        {"only the first growing app counts",
         [&](auto& s) {
             // The search stops at the first app with a growth note. Its change is 0, so the rule
             // gives up, though the next app grew by 100 MiB.
             s.apps = {growing("Editor", 0), growing("Browser", 100 << 20)};
         },
         memory,
         {"Plenty of room.", "12.0 GB is available for apps."}},
        {"the system is never named",
         [&](auto& s) {
             // Built as an ordinary app and then turned into a system one, so its kind is the only
             // reason it is not named.
             AppUsage g = growing("x", 1 << 30);
             g.identity.kind = Kind::system;
             s.apps = {g};
         },
         memory,
         {"Plenty of room.", "12.0 GB is available for apps."}},
        {"no memory figures", [](auto& s) { s.memory.reset(); }, memory, {"Reading memory…", ""}},
        {"unknown pressure reads as normal",
         [](auto& s) { s.memory->pressure = MemoryPressure::unknown; },
         memory,
         {"Plenty of room.", "12.0 GB is available for apps."}},
        {"short without candidates",
         [](auto& s) {
             // The one entry is the system group, so there is nobody to name and the advice stays
             // general.
             s.memory->pressure = MemoryPressure::warning;
             s.apps = {systemGroup()};
         },
         memory,
         {"Your computer is short on memory.", "Quitting apps you're not using will help."}},
        {"short names the largest, the earliest on a tie",
         [](auto& s) {
             // The candidates come from two lists, with the memory-heavy one read first. Three
             // apps tie at 2 GiB, so the one from that list wins, while the system's 8 GiB are
             // ignored.
             s.memory->pressure = MemoryPressure::critical;
             AppUsage sys = systemGroup();
             sys.memory = 8ull << 30;
             AppUsage a = user("Editor"), b = user("Browser"), c = user("Mail");
             a.memory = b.memory = c.memory = 2ull << 30;
             s.memoryHeavyApps = {sys, a};
             s.apps = {b, c};
         },
         memory,
         {"Your computer is short on memory.",
          "Editor is using the most (2.0 GB). Quitting apps you're not using will help."}},
    });
}

TEST(PageInsight, gpuRules) {
    auto withGPU = [](std::string name, double share) {
        AppUsage a = user(std::move(name));
        a.gpu = share;
        return a;
    };
    runCases({
        {"fully busy at 0.9",
         [&](auto& s) {
             // The limit itself counts as fully busy.
             s.gpu->device = 0.9;
             s.apps = {withGPU("Game", 0.8)};
         },
         gpu,
         {"The GPU is fully busy.", "Game is using 80% of it."}},
        {"fully busy without an app",
         [](auto& s) { s.gpu->device = 0.95; },
         gpu,
         {"The GPU is fully busy.", "Games, video and 3D apps can do this."}},
        {"just below fully busy",
         [&](auto& s) {
             // Just under the limit the app becomes the headline. It has no average set, which
             // shows as a dash, not as 0%.
             s.gpu->device = 0.899;
             s.apps = {withGPU("Game", 0.8)};
         },
         gpu,
         {"Game is using the GPU most.", "80% right now, –% on average over the last minute."}},
        {"idle below 0.15",
         [](auto& s) { s.gpu->device = 0.149; },
         gpu,
         {"The GPU is mostly idle.", "Linux always uses a little to draw the screen."}},
        {"no GPU figures",
         [](auto& s) { s.gpu.reset(); },
         gpu,
         {"The GPU is mostly idle.", "Linux always uses a little to draw the screen."}},
        {"0.15 is working",
         [](auto& s) {
             // The lower limit is no longer idle. The system group is not a candidate, so the
             // detail stays empty.
             s.gpu->device = 0.15;
             s.apps = {systemGroup()};
         },
         gpu,
         {"The GPU is working.", ""}},
        {"an app at 0.02 is not considered",
         [&](auto& s) { s.apps = {withGPU("Game", 0.02)}; },
         gpu,
         {"The GPU is working.", ""}},
        {"ties name the earliest, never the system",
         [&](auto& s) {
             // The system's 0.9 is passed over and three apps tie at 0.3. Only the first has an
             // average, so the 25% in the detail shows that the figures come from the app that is
             // named.
             AppUsage sys = withGPU("Linux System", 0.9);
             sys.identity.kind = Kind::system;
             AppUsage b = withGPU("Browser", 0.3);
             b.gpuAverage = 0.25;
             s.apps = {sys, b, withGPU("Game", 0.3), withGPU("Video", 0.3)};
         },
         gpu,
         {"Browser is using the GPU most.", "30% right now, 25% on average over the last minute."}},
    });
}

TEST(PageInsight, powerRulesAndTheBatteryGain) {
    // Gives the machine a battery with the total draw and the minutes left, the two figures a gain
    // is worked out from together with the app's own watts.
    auto onBattery = [](LiveSnapshot& s, double watts, std::int64_t minutes) {
        BatterySnapshot b;
        b.watts = watts;
        b.minutesToEmpty = minutes;
        s.battery = b;
    };
    auto drawing = [](std::string name, std::optional<double> watts) {
        AppUsage a = user(std::move(name));
        a.watts = watts;
        return a;
    };
    runCases({
        {"no apps",
         [](auto& s) { s.apps.clear(); },
         power,
         {"Apps are using little power.", "Nothing is drawing much right now."}},
        {"below half a watt",
         [&](auto& s) { s.apps = {drawing("Editor", 0.49)}; },
         power,
         {"Apps are using little power.", "Nothing is drawing much right now."}},
        {"half a watt, on mains",
         [&](auto& s) {
             // Half a watt is enough to be named. With no battery there is no gain to promise, so
             // the draw is given instead.
             s.apps = {drawing("Editor", 0.5)};
             s.systemWatts = 10;
         },
         power,
         {"Editor is using the most power.", "About 0.5 W right now (estimated)."}},
        {"the gain: 5 W of 10 over 100 min",
         [&](auto& s) {
             // Without the app's 5 W the same charge feeds the other 5 W: 5 × 100 / (10 − 5) = 100
             // extra minutes, written as 1 h 40 m.
             onBattery(s, 10, 100);
             s.apps = {drawing("Editor", 5)};
         },
         power,
         {"Quitting Editor would add about 1 h 40 m of battery.",
          "Estimated from its share of your computer's power use right now."}},
        {"a gain of exactly 5 min",
         [&](auto& s) {
             // 5 × 5 / 5 = 5 minutes, the smallest gain that is announced.
             onBattery(s, 10, 5);
             s.apps = {drawing("Editor", 5)};
         },
         power,
         {"Quitting Editor would add about 5 m of battery.",
          "Estimated from its share of your computer's power use right now."}},
        {"a gain of 4 min",
         [&](auto& s) {
             // One minute less, and the page falls back to the app's draw.
             onBattery(s, 10, 4);
             s.apps = {drawing("Editor", 5)};
         },
         power,
         {"Editor is using the most power.", "About 5.0 W right now (estimated)."}},
        {"on external power",
         [&](auto& s) {
             // The same figures as the 100-minute gain; being plugged in is all that holds it
             // back.
             onBattery(s, 10, 100);
             s.battery->onExternalPower = true;
             s.apps = {drawing("Editor", 5)};
         },
         power,
         {"Editor is using the most power.", "About 5.0 W right now (estimated)."}},
        {"no time estimate",
         [&](auto& s) {
             onBattery(s, 10, 100);
             s.battery->minutesToEmpty.reset();
             s.apps = {drawing("Editor", 5)};
         },
         power,
         {"Editor is using the most power.", "About 5.0 W right now (estimated)."}},
        {"one app holds the whole draw",
         [&](auto& s) {
             // Quitting would leave 0.05 W, and dividing by so little would promise days of
             // battery. Below 0.1 W no gain is given.
             onBattery(s, 5.05, 300);
             s.apps = {drawing("Editor", 5)};
         },
         power,
         {"Editor is using the most power.", "About 5.0 W right now (estimated)."}},
        {"ties name the earliest, never the system",
         [&](auto& s) {
             // An app without a reading is ignored, and the first of the two at 2 W wins.
             AppUsage sys = drawing("Linux System", 9);
             sys.identity.kind = Kind::system;
             s.apps = {sys, drawing("Editor", 2), drawing("Browser", 2), drawing("Mail", std::nullopt)};
             s.systemWatts = 20;
         },
         power,
         {"Editor is using the most power.", "About 2.0 W right now (estimated)."}},
    });
}

// The gain is app × minutes / (draw − app), cut down to whole minutes. 5 of 5.25 W over 300
// minutes leaves 0.25 W and gives 6000. A result too large for the integer becomes its maximum,
// while infinite or not-a-number input gives no gain.
TEST(PageInsight, batteryGainIsComputedInDoubleAndSaturates) {
    struct Row {
        double app, draw;
        std::int64_t minutes;
        // Empty means that no gain can be given, which is different from a gain of 0.
        std::optional<std::int64_t> gain;
    } rows[] = {
        {5, 10, 100, 100},
        {1, 4, 10, 3},                // 3.33 truncated
        {5, 5.09, 300, std::nullopt}, // less than 0.1 W left
        {5, 5.25, 300, 6000},
        {1e300, 1e300 * 2, 1, 1}, // huge but finite
        {1e10, 1e10 + 1, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
        {std::numeric_limits<double>::infinity(), 5, 10, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), 5, 10, std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(batteryGainMinutes(r.app, r.draw, r.minutes), r.gain) << r.app << " of " << r.draw;
}

TEST(PageInsight, diskRules) {
    auto writer = [](std::string name, double rate) {
        AppUsage a = user(std::move(name));
        a.diskWriteRate = rate;
        return a;
    };
    runCases({
        {"almost full below a tenth",
         [](auto& s) {
             // One byte below a tenth. Space is printed in decimal gigabytes and rounded, so
             // 9,999,999,999 still reads "10.0 GB", just as in the case at exactly a tenth.
             s.diskCapacity = 100'000'000'000;
             s.diskAvailable = 9'999'999'999;
         },
         disk,
         {"Your disk is almost full.", "10.0 GB left. Your computer slows down when it runs out of space."}},
        {"a tenth is not full",
         [](auto& s) {
             s.diskCapacity = 100'000'000'000;
             s.diskAvailable = 10'000'000'000;
         },
         disk,
         {"The disk is quiet.", "10.0 GB free."}},
        {"capacity 0 counts as 1 byte",
         [](auto& s) {
             // Treating the capacity as 1 avoids a division by zero, and 0 of 1 byte free is below
             // a tenth.
             s.diskCapacity = 0;
             s.diskAvailable = 0;
         },
         disk,
         {"Your disk is almost full.", "0.0 GB left. Your computer slows down when it runs out of space."}},
        {"heavy writer at 5 MB/s, earliest on a tie",
         [&](auto& s) {
             // The limit itself counts. Rates are shown in binary megabytes, unlike disk space:
             // 5,000,000 / 1,048,576 gives 4.8.
             AppUsage sys = writer("Linux System", 9e7);
             sys.identity.kind = Kind::system;
             s.apps = {sys, writer("Backup", 5'000'000), writer("Sync", 5'000'000)};
         },
         disk,
         {"Backup is writing a lot.", "4.8 MB/s right now."}},
        {"just below", [&](auto& s) { s.apps = {writer("Backup", 4'999'999)}; }, disk, {"The disk is quiet.", ""}},
        {"free space negative reads 0",
         [](auto& s) { s.diskAvailable = -5; },
         disk,
         {"The disk is quiet.", "0.0 GB free."}},
    });
}

TEST(PageInsight, networkRules) {
    auto link = [](std::int64_t rssi) {
        WiFiLink l;
        l.rssi = rssi;
        return l;
    };
    // Only the running totals are set. The speeds that decide on a download or an upload belong to
    // the snapshot, not to its apps.
    auto mover = [](std::string name, std::uint64_t in, std::uint64_t out) {
        AppUsage a = user(std::move(name));
        a.networkInTotal = in;
        a.networkOutTotal = out;
        return a;
    };
    runCases({
        {"weak at -76, over a fast download",
         [&](auto& s) {
             // The download is well above its own limit, yet the signal is looked at first.
             s.wifi = link(-76);
             s.networkInPerSecond = 9e6;
         },
         network,
         {"The Wi-Fi signal is weak.", "-76 dBm. Moving closer to the router usually speeds things up."}},
        {"-75 is fair", [&](auto& s) { s.wifi = link(-75); }, network, {"The network is quiet.", "Fair Wi-Fi signal."}},
        {"downloading at 5 MB/s",
         [&](auto& s) {
             // The app has moved no bytes and is still named: being in the list is enough here.
             s.networkInPerSecond = 5'000'000;
             s.networkApps = {mover("Browser", 0, 0)};
         },
         network,
         {"Downloading at 4.8 MB/s.", "Mostly Browser."}},
        {"downloading, nobody named",
         [](auto& s) { s.networkInPerSecond = 5'000'000; },
         network,
         {"Downloading at 4.8 MB/s.", "Something is pulling in a lot of data right now."}},
        {"upload looked at below the download threshold",
         [](auto& s) {
             // The download is one byte short of its limit, so the upload gets its turn at exactly
             // 2,000,000, shown as 1.9 MB/s.
             s.networkInPerSecond = 4'999'999;
             s.networkOutPerSecond = 2'000'000;
         },
         network,
         {"Uploading at 1.9 MB/s.", "Backups and cloud sync often do this."}},
        {"upload just below",
         [](auto& s) { s.networkOutPerSecond = 1'999'999; },
         network,
         {"The network is quiet.", ""}},
        {"the hog may be the system",
         [&](auto& s) {
             // Incoming and outgoing bytes are added: the single byte out takes the total past
             // 100,000,000, which alone is not enough. It is the largest total that wins, not the
             // first entry, and 100,000,001 bytes print as 95 binary megabytes.
             AppUsage sys = mover("Linux System", 100'000'000, 1);
             sys.identity.kind = Kind::system;
             s.networkApps = {mover("Browser", 50'000'000, 0), sys};
         },
         network,
         {"Linux System has used the most data.", "95 MB since Tavrix started."}},
        {"exactly 100 MB is no hog",
         [&](auto& s) { s.networkApps = {mover("Browser", 100'000'000, 0)}; },
         network,
         {"The network is quiet.", ""}},
        {"quiet with a strong link",
         [&](auto& s) { s.wifi = link(-55); },
         network,
         {"The network is quiet.", "Strong Wi-Fi signal."}},
    });
}

// Uses the shared fixture in place of the plain machine, so it also covers a snapshot in which
// many figures are set at once.
TEST(PageInsight, fixtureSnapshotGivesEveryPageADiagnosis) {
    LiveSnapshot s = test::fixtureSnapshot();
    for (const PageInsight& insight : {PageInsight::cpu(s), PageInsight::memory(s), PageInsight::gpu(s),
                                       PageInsight::power(s), PageInsight::disk(s), PageInsight::network(s)})
        EXPECT_FALSE(insight.headline.empty());
    // The extra parentheses keep the comma between the two strings from splitting the macro's
    // arguments.
    EXPECT_EQ(PageInsight::cpu(s), (PageInsight{"Normal load.", "Editor is the busiest app."}));
    // The name goes into the headline character for character, angle brackets included.
    EXPECT_EQ(PageInsight::network(s).headline, "Browser <b>Beta</b> has used the most data.");
}
