#pragma once

#include "TavrixKit/Alerts/CrashReportScanner.hpp"
#include "TavrixKit/Platform/Appearance.hpp"
#include "TavrixKit/Platform/PathMonitor.hpp"
#include "TavrixKit/Platform/StatusNotifier.hpp"

#include "TavrixKit/Readers/ProcessSampler.hpp"

#include <memory>
#include <vector>

namespace tavrix {

/// This machine's network path monitor (route and link changes over netlink).
std::unique_ptr<platform::PathMonitor> makeSystemPathMonitor();
/// The desktop's appearance (the settings portal's colour scheme); none without a session bus.
std::unique_ptr<platform::Appearance> makeSystemAppearance();
/// The desktop's status-notifier tray (StatusNotifierItem on the session bus); connects without waiting.
std::unique_ptr<platform::StatusNotifier> makeSystemStatusNotifier();
/// The crash scanner of this user: the report folder and the system's core-dump records, from `since`.
std::unique_ptr<CrashReportScanner> makeSystemCrashScanner(WallTime since);
/// One sample of this machine's processes by a fresh sampler (so every CPU share is 0). Blocking.
std::vector<ProcessSample> sampleSystemProcessesOnce();

} // namespace tavrix
