// Wires the app's services to their Linux backends.

#include "TavrixKit/Wiring/SystemServices.hpp"

#include "TavrixKit/Platform/Linux/LinuxAppearance.hpp"
#include "TavrixKit/Platform/Linux/LinuxCrashJournal.hpp"
#include "TavrixKit/Platform/Linux/LinuxPathMonitor.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"
#include "TavrixKit/Platform/Linux/LinuxStatusNotifier.hpp"
#include "TavrixKit/Readers/AppGrouping.hpp"

namespace tavrix {

// Each call makes a separate monitor; the engine sources hold one of their own.
std::unique_ptr<platform::PathMonitor> makeSystemPathMonitor() {
    return std::make_unique<platform::LinuxPathMonitor>();
}

std::unique_ptr<platform::StatusNotifier> makeSystemStatusNotifier() {
    return platform::LinuxStatusNotifier::create();
}

std::unique_ptr<platform::Appearance> makeSystemAppearance() {
    return platform::LinuxAppearance::create();
}

// Joins two origins of crash records, the default report directory and the crash journal, in one
// scanner that the caller owns.
std::unique_ptr<CrashReportScanner> makeSystemCrashScanner(WallTime since) {
    return std::make_unique<CrashReportScanner>(CrashReportScanner::defaultDirectory(), since,
                                                platform::LinuxCrashJournal::create());
}

std::vector<ProcessSample> sampleSystemProcessesOnce() {
    // The sampler and its process table live only for this call, so no earlier sample exists to
    // measure CPU use against.
    ProcessSampler sampler(std::make_shared<platform::LinuxProcessTable>());
    // false leaves out the per-thread part of the sample.
    return sampler.sample(false);
}

} // namespace tavrix
