#pragma once

#include "TavrixKit/Live/EngineSources.hpp"
#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "TavrixKit/Readers/AppGrouping.hpp"
#include "TavrixKit/Support/Clock.hpp"
#include "TavrixKit/Support/SerialWorker.hpp"

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tavrix {

/// Turns the readers into one LiveSnapshot per call, light or full. It has no timer of its own: the app
/// drives it. Calls run one at a time on the engine's own thread; callers get a future.
class MonitorEngine {
public:
    using Detail = SampleDetail;
    /// Gives the display name of an identity (the grouping's naming rule by default).
    using Namer = std::function<std::string(const AppIdentity&)>;

    static constexpr double temperatureInterval = 5; ///< seconds between sensor and Wi-Fi readings
    static constexpr double freeSpaceInterval = 60;  ///< seconds between free-space and volume readings
    static constexpr double networkUsageMinimumInterval = 0.5;

    MonitorEngine(std::unique_ptr<EngineSources> sources, const Clock& clock = SystemClock::shared(),
                  Namer namer = nullptr);
    ~MonitorEngine();

    /// One sample on the engine's thread. `topApps` (not negative) and `threads` matter at the full level only.
    std::future<LiveSnapshot> sample(Detail detail, int topApps, bool threads);
    /// The same sample, handing the snapshot to `done` on the engine's thread (the caller posts it on).
    void sample(Detail detail, int topApps, bool threads, std::function<void(LiveSnapshot)> done);

    /// The same sample on the calling thread. Never call it while a `sample` future is pending.
    LiveSnapshot sampleNow(Detail detail, int topApps, bool threads);

    /// Per-process maps of one full sample.
    using GPUByProcess = std::unordered_map<std::int32_t, double>;
    struct Rates {
        double in = 0;
        double out = 0;
    };
    using NetworkByProcess = std::unordered_map<std::int32_t, Rates>;

    /// Child rows of one group: one per distinct process name, busiest first.
    static std::vector<AppUsage> children(const AppGroup& group, const GPUByProcess& gpu,
                                          const NetworkByProcess& network);
    /// "mostly " and the busiest child's name, when that child carries most of a busy app's CPU.
    static std::optional<std::string> note(const AppUsage& row);
    /// The rows that moved data, most active first, at most 15.
    static std::vector<AppUsage> networkApps(std::vector<AppUsage> rows);

private:
    struct Totals {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
    };
    template <class T> struct Stamped {
        T snapshot;
        MonoTime at;
    };

    // The steps of one sample, in the order sampleNow runs them.
    void readDisk(LiveSnapshot& snap, bool full, MonoTime now);
    void readNetwork(LiveSnapshot& snap, MonoTime now);
    void readSlowSensors(MonoTime now);
    std::vector<AppGroup> groupApps(std::vector<ProcessSample> processes);
    NetworkByProcess readNetworkUsage(const std::vector<ProcessSample>& processes, MonoTime now);
    void fillAppLists(LiveSnapshot& snap, const std::vector<AppGroup>& groups, const GPUByProcess& gpu,
                      const NetworkByProcess& network, int topApps) const;
    void forgetGoneApps(const std::vector<AppGroup>& groups);
    void readSystem(LiveSnapshot& snap, bool full);
    void carryCachedFields(LiveSnapshot& snap) const;

    AppUsage usage(const AppGroup& group, const GPUByProcess& gpu, const NetworkByProcess& network) const;
    static bool due(const std::optional<MonoTime>& last, MonoTime now, double interval);
    /// After a sample of at least `manyProcesses` processes, the memory it freed goes back to the system.
    static void releaseFreedMemory(const LiveSnapshot& snap);
    static constexpr std::int64_t manyProcesses = 2000;

    std::unique_ptr<EngineSources> sources_;
    const Clock& clock_;
    Namer namer_;

    std::optional<MonoTime> lastNetworkUsage_;
    std::unordered_map<AppIdentity, Totals> networkTotals_; // apps of the last full sample only
    std::optional<Stamped<DiskSnapshot>> lastDisk_;
    std::optional<Stamped<NetworkSnapshot>> lastNetwork_;
    std::optional<double> lastTemperature_;
    std::optional<MonoTime> lastTemperatureAt_;
    std::optional<double> lastBatteryTemperature_;
    std::optional<WiFiLink> lastWiFi_;
    std::optional<WiredPort> lastWired_;
    std::optional<MonoTime> lastWiFiAt_;
    std::unordered_map<AppIdentity, std::string> names_; // apps of the last full sample only
    std::optional<std::int64_t> lastFreeSpace_;
    std::optional<std::int64_t> lastCapacity_;
    std::optional<MonoTime> lastFreeSpaceAt_;
    struct DiskDetail {
        std::optional<std::int64_t> purgeable;
        std::optional<std::string> name;
        std::vector<VolumeInfo> volumes;
    } lastDiskDetail_;

    SerialWorker worker_; // last: stops before the state above goes away
};

} // namespace tavrix
