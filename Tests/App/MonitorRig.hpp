#pragma once

#include "Alerts/AlertCenter.hpp"
#include "Monitor.hpp"
#include "Support/FakeAppTermination.hpp"
#include "Support/FakeBluetoothControl.hpp"
#include "Support/FakeNotifications.hpp"
#include "Support/FakePowerMode.hpp"
#include "Support/FakeThermalStatus.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tavrix::test {

/// A wall clock that follows the virtual scheduler; `shift` sets it forward or back.
class SchedulerClock final : public Clock {
public:
    explicit SchedulerClock(const VirtualScheduler& scheduler) : scheduler_(scheduler), start_(scheduler.now()) {}
    WallTime now() const override {
        return wallTimeFromSeconds1970(1'800'000'000.0 + offset_) +
               std::chrono::duration_cast<WallTime::duration>(scheduler_.now() - start_);
    }
    MonoTime monotonicNow() const override { return scheduler_.now(); }
    void shift(double seconds) { offset_ += seconds; }
    /// Seconds since the rig started, as the snapshots' dates count them.
    double elapsed() const { return std::chrono::duration<double>(scheduler_.now() - start_).count() + offset_; }

private:
    const VirtualScheduler& scheduler_;
    MonoTime start_;
    double offset_ = 0;
};

/// The app model on fakes: samples answer at once (or are held), jobs run in place, time is virtual.
struct MonitorRig {
    struct Call {
        SampleDetail detail;
        int topApps;
        bool threads;
        double at; ///< seconds since the rig started
    };

    VirtualScheduler scheduler;
    SchedulerClock clock{scheduler};
    std::unique_ptr<SettingsStore> settings = makeMemorySettingsStore();
    FakePowerMode power;
    FakeThermalStatus thermal;
    FakeAppTermination apps;
    FakeBluetoothControl control;
    FakeNotifications notifications;
    std::vector<Call> calls;
    /// The snapshot each sample gives (date filled in); by default a light or full one with one app.
    std::function<LiveSnapshot(SampleDetail)> make;
    bool holdSamples = false;
    std::vector<std::function<void()>> held;
    std::vector<std::pair<LiveSnapshot, std::optional<double>>> recorded;
    std::vector<BluetoothSnapshot> recordedBluetooth;
    std::optional<BluetoothSnapshot> bluetoothReading;
    int bluetoothReads = 0;
    bool history = true;
    std::unique_ptr<app::AlertCenter> alerts;
    std::unique_ptr<app::Monitor> monitor;
    /// The installed memory `build` gives the monitor, in bytes: small, for the small default snapshot.
    std::uint64_t physicalMemory = 1000;

    MonitorRig() { power.state.externalPower = true; }

    static LiveSnapshot defaultSnapshot(SampleDetail detail) {
        LiveSnapshot s;
        s.cpu = CPUSnapshot{};
        s.memory = MemorySnapshot{};
        s.memory->total = 100;
        if (detail == SampleDetail::full) {
            AppUsage app(AppIdentity{AppIdentity::Kind::app, "/apps/editor.desktop"}, "Editor", "/apps/editor.desktop",
                         0.5, 1000, 1);
            s.apps.push_back(app);
        }
        return s;
    }

    app::MonitorServices services() {
        app::MonitorServices s;
        s.scheduler = &scheduler;
        s.clock = &clock;
        s.settings = settings.get();
        s.post = [](std::function<void()> job) { job(); };
        s.background = [](std::function<void()> job) { job(); };
        s.sample = [this](SampleDetail detail, int top, bool threads, std::function<void(LiveSnapshot)> done) {
            calls.push_back({detail, top, threads, clock.elapsed()});
            LiveSnapshot snap = make ? make(detail) : defaultSnapshot(detail);
            snap.date = clock.now();
            if (holdSamples)
                held.push_back([done, snap] { done(snap); });
            else
                done(std::move(snap));
        };
        if (history) {
            s.record = [this](const LiveSnapshot& snap, std::optional<double> seconds) {
                recorded.emplace_back(snap, seconds);
            };
            s.recordBluetooth = [this](const BluetoothSnapshot& b, WallTime) { recordedBluetooth.push_back(b); };
        }
        s.readBluetooth = [this] {
            ++bluetoothReads;
            return bluetoothReading;
        };
        s.power = &power;
        s.thermal = &thermal;
        s.bluetoothControl = &control;
        s.apps = &apps;
        s.ownAppId = "/apps/tavrix.desktop";
        s.physicalMemory = physicalMemory;
        s.alerts = alerts.get();
        return s;
    }

    /// Runs `job` on the Qt event loop, as the app posts to its GUI thread.
    static void postToEventLoop(std::function<void()> job) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
    }

    /// `services()` for real backends: posts go to the Qt event loop and background jobs to threads of their own.
    app::MonitorServices liveServices() {
        app::MonitorServices s = services();
        s.post = postToEventLoop;
        s.background = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
        return s;
    }

    app::AlertCenterServices alertServices() {
        app::AlertCenterServices s;
        s.clock = &clock;
        s.settings = settings.get();
        s.calendar = Calendar::fixed(std::chrono::seconds(0));
        s.post = [](std::function<void()> job) { job(); };
        s.background = [](std::function<void()> job) { job(); };
        s.notifications = &notifications;
        return s;
    }

    app::Monitor& build(bool withAlerts = false) {
        if (withAlerts) alerts = std::make_unique<app::AlertCenter>(alertServices());
        monitor = std::make_unique<app::Monitor>(services());
        return *monitor;
    }

    void advance(double seconds) { scheduler.advance(seconds); }
    void releaseHeld() {
        auto jobs = std::move(held);
        held.clear();
        for (auto& job : jobs)
            job();
    }
};

} // namespace tavrix::test
