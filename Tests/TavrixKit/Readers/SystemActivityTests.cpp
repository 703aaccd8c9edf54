/*
 * Checks how a process name becomes a readable activity and how the system process that counts as
 * unusually busy is picked. A table of names pins down the description lookup, including the
 * fallback where a name describes itself. The constructor runs its name through the same lookup,
 * so the expected activities in the later table are built from a name and a load alone. The last
 * test feeds lists of samples, made by a small helper, to the selection and compares the optional
 * result.
 */
#include "TavrixKit/Readers/SystemActivity.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

// Matching is exact in case and spacing: "MDS" and "mds " miss the row for "mds" and come back
// unchanged. The kernel cuts command names to 15 characters, so "tracker-miner-fs-3" must also be
// known as "tracker-miner-f". Brackets are ignored for the lookup but kept in the fallback, so
// "[kswapd1]" is found while "[mystery]" returns with its brackets.
TEST(SystemActivity, describesKnownProcessesByExactName) {
    struct Case {
        const char* process;
        const char* description;
    } cases[] = {
        // The Mac's daemons, one of each row.
        {"mds", "Spotlight indexing"},
        {"mdworker", "Spotlight indexing"},
        {"mdworker_shared", "Spotlight indexing"},
        {"corespotlightd", "Spotlight indexing"},
        {"backupd-helper", "Time Machine backup"},
        {"kernel_task", "Cooling the computer"},
        {"WindowServer", "Drawing the screen"},
        {"photolibraryd", "Photos analysing your library"},
        {"CloudKeychainProxy", "iCloud syncing"},
        {"mobileassetd", "Installing updates"},
        {"XprotectPluginService", "Checking apps for malware"},
        {"coreaudiod", "Playing audio"},
        {"diskimages-helper", "Opening a disk image"},
        {"fseventsd", "Tracking file changes"},
        {"trustd", "Checking certificates"},
        {"logd", "Writing system logs"},
        {"intelligencetasksd", "Apple Intelligence"},
        {"sharingd", "AirDrop and Handoff"},
        {"bluetoothd", "Bluetooth"},
        {"locationd", "Location Services"},
        // Linux daemons, by executable name and by the kernel's 15-character command name.
        {"tracker-miner-fs-3", "Indexing files"},
        {"tracker-miner-f", "Indexing files"},
        {"baloo_file", "Indexing files"},
        {"apt", "Installing updates"},
        {"dpkg", "Installing updates"},
        {"packagekitd", "Installing updates"},
        {"unattended-upgr", "Installing updates"},
        {"gnome-shell", "Drawing the screen"},
        {"kwin_wayland", "Drawing the screen"},
        {"Xorg", "Drawing the screen"},
        {"Xwayland", "Drawing the screen"},
        {"pulseaudio", "Playing audio"},
        {"pipewire", "Playing audio"},
        {"wireplumber", "Playing audio"},
        {"systemd-journald", "Writing system logs"},
        {"[systemd-journal]", "Writing system logs"},
        // Kernel threads, numbered per CPU or memory node, in brackets when their executable is unreadable.
        {"kswapd0", "Freeing memory"},
        {"[kswapd1]", "Freeing memory"},
        {"[kworker/3:1-events]", "Kernel background work"},
        {"kworker/u16:2", "Kernel background work"},
        // Anything else is its own description.
        {"MDS", "MDS"},
        {"mds ", "mds "},
        {"Spotlight", "Spotlight"},
        {"[mystery]", "[mystery]"},
        {"[]", "[]"},
        {"", ""},
    };
    // Each failure prints the process name, since all rows share this one assertion.
    for (const auto& c : cases)
        EXPECT_EQ(SystemActivity::describe(c.process), c.description) << c.process;
}

TEST(SystemActivity, theInitialiserDescribesTheProcess) {
    SystemActivity a("kernel_task", 0.7);
    EXPECT_EQ(a.process, "kernel_task");
    EXPECT_EQ(a.description, "Cooling the computer");
    EXPECT_EQ(a.cpu, 0.7);
}

namespace {

// Builds a sample with just the fields the selection test needs. The kind defaults to system, so a
// row has to name a kind only when its process should be passed over.
ProcessSample sample(std::string name, double cpu, AppIdentity::Kind kind = AppIdentity::Kind::system) {
    ProcessSample p;
    p.name = std::move(name);
    p.cpu = cpu;
    // Other kinds get the placeholder identity "x", which no test here looks at.
    p.app = kind == AppIdentity::Kind::system ? AppIdentity::system() : AppIdentity{kind, "x"};
    return p;
}

} // namespace

// The limit is inclusive: 0.6 is reported and 0.59 is not. Apps and tools are skipped before loads
// are compared, so Safari at 3.0 neither wins nor hides kernel_task at 0.6. On a tie the earlier
// sample wins, which makes the order of the input matter.
TEST(SystemActivity, unusualIsTheBusiestSystemProcessFromSixTenthsOfACore) {
    using Kind = AppIdentity::Kind;
    struct Case {
        const char* what;
        std::vector<ProcessSample> processes;
        std::optional<SystemActivity> result;
    } cases[] = {
        {"no process", {}, std::nullopt},
        {"at the threshold",
         {sample("Safari", 3.0, Kind::app), sample("kernel_task", 0.6), sample("logd", 0.1)},
         SystemActivity("kernel_task", 0.6)},
        {"just below it, whatever apps use",
         {sample("Safari", 3.0, Kind::app), sample("kernel_task", 0.59)},
         std::nullopt},
        {"only the busiest system process counts",
         {sample("mds", 0.7), sample("kswapd0", 1.4)},
         SystemActivity("kswapd0", 1.4)},
        {"the first of equally busy ones", {sample("cloudd", 0.9), sample("bird", 0.9)}, SystemActivity("cloudd", 0.9)},
        {"tools and apps never count",
         {sample("mdworker", 2.0, Kind::tool), sample("mds", 0.8, Kind::app)},
         std::nullopt},
        {"a name not in the table", {sample("somed", 0.65)}, SystemActivity("somed", 0.65)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemActivity::unusual(c.processes), c.result) << c.what;

    // A process missing from the table can still be reported, with its own name as the
    // description.
    EXPECT_EQ(SystemActivity::unusual({sample("somed", 0.65)})->description, "somed");
}
