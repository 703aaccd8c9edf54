#pragma once

#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/History/InsightsReport.hpp"
#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "TavrixKit/Platform/AppTermination.hpp"
#include "TavrixKit/Platform/BluetoothControl.hpp"
#include "TavrixKit/Platform/PowerMode.hpp"
#include "TavrixKit/Platform/ThermalStatus.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"
#include "TavrixKit/Support/Clock.hpp"
#include "TavrixKit/Support/Scheduler.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

class AlertCenter;

/// The per-app sound router as the app model uses it.
class AudioRouterHook {
public:
    virtual ~AudioRouterHook() = default;
    virtual void start() = 0;
    /// Re-reads the audio apps; with `rescan`, the devices too.
    virtual void refresh(bool rescan) = 0;
};

/// What the app model drives. Blocking members run only through `background`; every result is handed back
/// through `post`, which runs its job on the main thread.
struct MonitorServices {
    using Job = std::function<void()>;

    Scheduler* scheduler = nullptr;
    const Clock* clock = nullptr;
    SettingsStore* settings = nullptr;
    /// Runs a job on the main thread later (queued).
    std::function<void(Job)> post;
    /// Runs a blocking job off the main thread.
    std::function<void(Job)> background;

    /// One engine sample; `done` may run on any thread.
    std::function<void(SampleDetail, int topApps, bool threads, std::function<void(LiveSnapshot)> done)> sample;
    /// The history store's recording and report; empty when the store could not be opened. `done` may run on
    /// any thread.
    std::function<void(const LiveSnapshot&, std::optional<double> appSeconds)> record;
    std::function<void(const BluetoothSnapshot&, WallTime)> recordBluetooth;
    std::function<void(int days, WallTime now, std::function<void(InsightsReport)> done)> report;
    /// Empties the history; runs before any report asked for after it.
    std::function<void()> deleteHistory;

    AlertCenter* alerts = nullptr;
    AudioRouterHook* router = nullptr;

    /// Blocking readers (run through `background`).
    std::function<std::optional<BluetoothSnapshot>()> readBluetooth;
    std::function<std::optional<SoundSnapshot>()> readSound;
    /// Makes the device the default output (blocking; run in the background).
    std::function<void(const AudioOutput&)> setOutput;
    std::function<void(double)> setVolume;
    std::function<void(bool)> setMuted;
    platform::PowerMode* power = nullptr;
    platform::ThermalStatus* thermal = nullptr;
    platform::BluetoothControl* bluetoothControl = nullptr;
    platform::AppTermination* apps = nullptr;

    /// This program's own app id (never quit).
    std::string ownAppId;
    /// The installed memory in bytes (0 counts as 1).
    std::uint64_t physicalMemory = 0;
};

} // namespace tavrix::app
