/*
 * Finds the system process using the most CPU and says in plain words what it is doing.
 * SystemActivity::unusual() picks the process from the samples and applies the threshold, then the
 * constructor calls describe() for the text. describe() looks for the exact name in one table,
 * then for a known prefix in a second, and falls back to the process name itself, so a named
 * process always has a description.
 */
#include "TavrixKit/Readers/SystemActivity.hpp"

#include <cmath>
#include <utility>

namespace tavrix {

namespace {

// One table entry. In kNamed `process` is a whole name, in kPrefixed it is only the start of one.
// The views point at string literals, so the tables own no memory and nothing has to be built at
// start-up.
struct Row {
    std::string_view process;
    std::string_view description;
};

// Exact, case-sensitive process names.
constexpr Row kNamed[] = {
    // System services that other desktops run under these names.
    {"mds", "Spotlight indexing"},
    {"mds_stores", "Spotlight indexing"},
    {"mdworker", "Spotlight indexing"},
    {"mdworker_shared", "Spotlight indexing"},
    {"mdbulkimport", "Spotlight indexing"},
    {"corespotlightd", "Spotlight indexing"},
    {"backupd", "Time Machine backup"},
    {"backupd-helper", "Time Machine backup"},
    {"kernel_task", "Cooling the computer"},
    {"WindowServer", "Drawing the screen"},
    {"photoanalysisd", "Photos analysing your library"},
    {"mediaanalysisd", "Photos analysing your library"},
    {"photolibraryd", "Photos analysing your library"},
    {"cloudd", "iCloud syncing"},
    {"bird", "iCloud syncing"},
    {"fileproviderd", "iCloud syncing"},
    {"nsurlsessiond", "iCloud syncing"},
    {"CloudKeychainProxy", "iCloud syncing"},
    {"softwareupdated", "Installing updates"},
    {"softwareupdate", "Installing updates"},
    {"installd", "Installing updates"},
    {"system_installd", "Installing updates"},
    {"mobileassetd", "Installing updates"},
    {"XprotectService", "Checking apps for malware"},
    {"XProtect", "Checking apps for malware"},
    {"XprotectPluginService", "Checking apps for malware"},
    {"syspolicyd", "Checking apps for malware"},
    {"coreaudiod", "Playing audio"},
    {"diskimagesd", "Opening a disk image"},
    {"diskimages-helper", "Opening a disk image"},
    {"fseventsd", "Tracking file changes"},
    {"trustd", "Checking certificates"},
    {"logd", "Writing system logs"},
    {"suggestd", "Apple Intelligence"},
    {"knowledge-agent", "Apple Intelligence"},
    {"intelligenceplatformd", "Apple Intelligence"},
    {"intelligencetasksd", "Apple Intelligence"},
    {"sharingd", "AirDrop and Handoff"},
    {"bluetoothd", "Bluetooth"},
    {"locationd", "Location Services"},

    // Linux daemons doing the same kinds of work, by executable name and by the kernel's command name, which
    // is cut to 15 characters ("systemd-journald" runs as "systemd-journal").
    {"tracker-miner-fs-3", "Indexing files"},
    {"tracker-miner-fs", "Indexing files"},
    {"tracker-miner-f", "Indexing files"},
    {"tracker-extract-3", "Indexing files"},
    {"tracker-extract", "Indexing files"},
    {"localsearch-3", "Indexing files"},
    {"localsearch-extractor-3", "Indexing files"},
    {"localsearch-ext", "Indexing files"},
    {"baloo_file", "Indexing files"},
    {"baloo_file_extractor", "Indexing files"},
    {"baloo_file_extr", "Indexing files"},
    {"updatedb", "Indexing files"},
    {"updatedb.plocate", "Indexing files"},
    {"updatedb.plocat", "Indexing files"},
    {"apt", "Installing updates"},
    {"apt-get", "Installing updates"},
    {"apt-check", "Installing updates"},
    {"dpkg", "Installing updates"},
    {"packagekitd", "Installing updates"},
    {"unattended-upgrade", "Installing updates"},
    {"unattended-upgr", "Installing updates"},
    {"dnf", "Installing updates"},
    {"rpm", "Installing updates"},
    {"snapd", "Installing updates"},
    {"fwupd", "Installing updates"},
    {"gnome-shell", "Drawing the screen"},
    {"kwin_wayland", "Drawing the screen"},
    {"kwin_x11", "Drawing the screen"},
    {"Xorg", "Drawing the screen"},
    {"Xwayland", "Drawing the screen"},
    {"pulseaudio", "Playing audio"},
    {"pipewire", "Playing audio"},
    {"pipewire-pulse", "Playing audio"},
    {"wireplumber", "Playing audio"},
    {"systemd-journald", "Writing system logs"},
    {"systemd-journal", "Writing system logs"},
    {"rsyslogd", "Writing system logs"},
    {"geoclue", "Location Services"},
};

// Kernel threads, named after their task and numbered per CPU or memory node ("kworker/3:1-events", "kswapd0").
constexpr Row kPrefixed[] = {
    {"kswapd", "Freeing memory"},
    {"kcompactd", "Freeing memory"},
    {"kworker/", "Kernel background work"},
    {"ksoftirqd/", "Handling hardware interrupts"},
};

} // namespace

// The parameter hides the member of the same name and is empty or unspecified once moved from, so
// describe() is given this->process, the member that now holds the text.
SystemActivity::SystemActivity(std::string process, double cpu)
    : process(std::move(process)), description(describe(this->process)), cpu(cpu) {}

std::string SystemActivity::describe(std::string_view process) {
    // A process whose executable cannot be read is named after its command in brackets ("[kworker/0:1]").
    std::string_view name = process;
    // Takes off the brackets for the lookup only: "[ksoftirqd/2]" is looked up as "ksoftirqd/2"
    // and gives "Handling hardware interrupts". The size test leaves "[]" as it is, since nothing
    // would remain between its brackets.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    // The whole name must match, so a variant needs a row of its own: "mdworker_shared" is not
    // found through "mdworker".
    for (const auto& row : kNamed)
        if (row.process == name) return std::string(row.description);
    // Tried after the exact names, so a row in kNamed wins over a prefix. "kswapd0" has no exact
    // row and is found here through "kswapd".
    for (const auto& row : kPrefixed)
        if (name.starts_with(row.process)) return std::string(row.description);
    // An unknown process keeps its name as it was passed in, brackets included: "[example]" comes
    // back as "[example]".
    return std::string(process);
}

// Only the busiest system process needs the threshold test: if it falls short, the others do too.
// Processes of other kinds are passed over however busy they are.
std::optional<SystemActivity> SystemActivity::unusual(const std::vector<ProcessSample>& processes) {
    // Points into the caller's vector, which does not change during the call, so no sample is
    // copied while searching.
    const ProcessSample* busiest = nullptr;
    // NaN has to be skipped: a NaN taken first could never be replaced, as each comparison with it
    // is false. On a tie the earlier process stays.
    for (const auto& p : processes)
        if (p.app.kind == AppIdentity::Kind::system && !std::isnan(p.cpu) && (!busiest || p.cpu > busiest->cpu))
            busiest = &p;
    // The threshold itself counts as unusual: 0.6 is reported and 0.59 is not. Without any system
    // process in the samples there is nothing to report.
    if (!busiest || !(busiest->cpu >= unusualCPU)) return std::nullopt;
    return SystemActivity(busiest->name, busiest->cpu);
}

} // namespace tavrix
