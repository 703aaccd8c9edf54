/*
 * Runs the sampling loop and keeps the state the views bind to. Each turn requests a sample,
 * applies it and only then schedules the next turn, so samples do not overlap. Applying records
 * history and graph points, fills gaps from the previous snapshot, derives watts and averages, and
 * publishes the result. A published snapshot is immutable: sound changes publish an altered copy.
 * Background work returns through poster(), which, like later(), drops the job once the monitor is
 * gone.
 */
#include "Monitor.hpp"

#include "Alerts/AlertCenter.hpp"
#include "QtText.hpp"
#include "SoundSymbol.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/Format.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace tavrix::app {

namespace {

constexpr double kSeriesSeconds = 65;
constexpr double kAppLogSeconds = 60;
constexpr double kMemoryLogSeconds = 3600;
constexpr double kMemoryPointEvery = 60;
constexpr double kMenuBarEvery = 5;
constexpr double kClosedPause = 5;
// With nothing visible, one sample in twelve is full; at pauses of 5 s that is about one a minute.
constexpr int kClosedFullEvery = 12;
constexpr double kQuitPoll = 0.2;
// Fifteen checks 0.2 s apart follow an app that was asked to quit for 3 s.
constexpr int kQuitChecks = 15;
constexpr double kToastSeconds = 3;
constexpr double kBluetoothPageEvery = 30;

double secondsBetween(WallTime from, WallTime to) {
    return std::chrono::duration<double>(to - from).count();
}

/// "At least `seconds` from `from` to `to`"; a clock set back (a negative gap) counts as passed.
bool atLeast(WallTime from, WallTime to, double seconds) {
    double gap = secondsBetween(from, to);
    return gap < 0 || gap >= seconds;
}

/// Appends a timed value, first dropping points dated after it (the clock was set back).
template <class T> void appendInOrder(std::vector<T>& log, T point) {
    while (!log.empty() && log.back().time > point.time)
        log.pop_back();
    log.push_back(std::move(point));
}

template <class T> void dropBefore(std::vector<T>& log, WallTime cutoff) {
    // Relies on the log being in time order, which appendInOrder keeps: everything ahead of the
    // first point at or after the cutoff goes. If no point is that recent, the log ends up empty.
    auto firstKept = std::find_if(log.begin(), log.end(), [&](const T& p) { return !(p.time < cutoff); });
    log.erase(log.begin(), firstKept);
}

WallTime minus(WallTime t, double seconds) {
    return t - std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds));
}

ThermalState thermalState(platform::ThermalLevel level) {
    switch (level) {
    case platform::ThermalLevel::serious:
        return ThermalState::serious;
    case platform::ThermalLevel::critical:
        return ThermalState::critical;
    case platform::ThermalLevel::nominal:
        break;
    }
    return ThermalState::nominal;
}

} // namespace

Monitor::Monitor(MonitorServices services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    if (services_.alerts) {
        // The alert center holds this function beyond the constructor, so it checks the weak token
        // before it touches the monitor.
        services_.alerts->quitApp = [this, alive = std::weak_ptr<bool>(alive_)](const std::string& path) {
            if (alive.lock()) quit(path);
        };
    }
}

// The token goes first, so that jobs already queued find it expired and do nothing; then the
// remaining timers are cancelled. Checking the token does not keep the monitor alive during the
// job, so destroy the monitor on the thread that runs posted jobs and timers.
Monitor::~Monitor() {
    alive_.reset();
    if (services_.alerts) services_.alerts->quitApp = [](const std::string&) {};
    for (auto id : timers_)
        services_.scheduler->cancel(id);
}

// Lifecycle

void Monitor::start() {
    // When a preview is already sampling, start() turns it into the real thing: the loop carries
    // on and only the services are added, as a second loop would double the samples.
    if (loopStarted_) {
        if (isPreview_) {
            isPreview_ = false;
            emit isPreviewChanged();
            startServices();
        }
        return;
    }
    startServices();
    startSampling();
}

// Samples without starting the router, the alerts or the Bluetooth loop; while isPreview_ is set,
// apply neither records history nor checks alerts.
void Monitor::startPreview() {
    if (loopStarted_) return;
    isPreview_ = true;
    emit isPreviewChanged();
    startSampling();
}

void Monitor::startServices() {
    if (servicesStarted_) return;
    servicesStarted_ = true;
    if (services_.router) services_.router->start();
    if (services_.alerts) services_.alerts->requestAuthorization();
    bluetoothAlertTurn();
}

void Monitor::bluetoothAlertTurn() {
    // The next turn is scheduled from the read's continuation, so the interval runs from the end
    // of one read. The setting is looked up each time, and a change takes effect after the timer
    // that is already pending.
    refreshBluetooth([this] {
        bool often = services_.settings->boolean("menuBar.bluetooth", false);
        bluetoothAlertLoop_ = later(often ? 60 : 600, [this] {
            bluetoothAlertLoop_.reset();
            bluetoothAlertTurn();
        });
    });
}

void Monitor::startSampling() {
    loopStarted_ = true;
    turn();
}

void Monitor::turn() {
    readPowerAndThermal();
    SampleDetail detail = nextDetail();
    // An open window asks for 40 apps and for threads, other visible views for 8, and 20 are taken
    // when nothing is visible.
    int topApps = visibleWindows_ >= 1 ? 40 : visibleViews_ >= 1 ? 8 : 20;
    bool threads = visibleWindows_ >= 1;
    auto post = poster();
    services_.sample(detail, topApps, threads, [this, post](LiveSnapshot snapshot) {
        // The loop depends on this callback: pause() is what schedules the next turn.
        post([this, snapshot = std::move(snapshot)]() mutable {
            apply(std::move(snapshot));
            pause();
        });
    });
}

void Monitor::readPowerAndThermal() {
    auto* power = services_.power;
    auto* thermal = services_.thermal;
    if ((!power && !thermal) || !services_.background) return;
    auto post = poster();
    // This runs alongside the sample, so apply may still see the power and thermal state of an
    // earlier turn. The job uses only captured pointers in the background and touches the
    // monitor's members after posting back.
    services_.background([power, thermal, post, this] {
        // Without a source the default power state or the nominal level is used.
        auto state = power ? power->read() : platform::PowerModeState{};
        auto level = thermal ? thermal->read() : platform::ThermalLevel::nominal;
        post([this, state, level] {
            power_ = state;
            thermal_ = thermalState(level);
            if (services_.alerts) services_.alerts->setThermalState(thermal_);
        });
    });
}

SampleDetail Monitor::nextDetail() {
    if (visibleViews_ > 0) return SampleDetail::full;
    // The counter moves only while nothing is visible: samples 0, 12 and 24 are full, those
    // between them light. The first closed sample is therefore full.
    std::int64_t n = closedSamples_++;
    return n % kClosedFullEvery == 0 ? SampleDetail::full : SampleDetail::light;
}

bool Monitor::savingEnergy() const {
    auto slow = services_.settings->readBool("slowOnBattery", true);
    // Only a stored value that matches and is false switches the saving off; otherwise the setting
    // counts as on.
    if (slow.found == SettingsStore::Found::match && !slow.value) return false;
    if (power_.lowPower) return true;
    return !power_.externalPower;
}

double Monitor::pauseSeconds() const {
    if (visibleViews_ < 1) return kClosedPause;
    std::int64_t s = services_.settings->readInt("refreshSeconds", 0).value;
    // The fallback of 0 is raised to 1 here. Doubling comes after the clamp, so a saved interval
    // may exceed maxRefreshSeconds: 3 s becomes 6 s on battery, and the maximum becomes twice the
    // maximum.
    s = std::clamp<std::int64_t>(s, 1, maxRefreshSeconds);
    if (savingEnergy()) s *= 2;
    return static_cast<double>(s);
}

void Monitor::pause() {
    // At most one sleeper may be pending, else two chains of turns would run side by side.
    cancelTimer(sleeper_);
    sleeper_ = later(pauseSeconds(), [this] {
        sleeper_.reset();
        turn();
    });
}

void Monitor::cutPause() {
    // No sleeper means that a sample is under way or the loop has not started. Starting a turn
    // here would then create a second loop, so the call does nothing.
    if (!sleeper_) return;
    cancelTimer(sleeper_);
    sleeper_ = later(0, [this] {
        sleeper_.reset();
        turn();
    });
}

void Monitor::viewAppeared(int kind) {
    ++visibleViews_;
    if (kind == window) ++visibleWindows_;
    emit visibleViewsChanged();
    // Only the step from none to one cuts the pause, replacing the slow closed rhythm at once.
    // Further views find the loop already at the visible rate.
    if (visibleViews_ == 1) cutPause();
}

// A window counts in both counters, as it does in viewAppeared, so both calls must get the same
// kind. Neither counter goes below zero on an unmatched call.
void Monitor::viewDisappeared(int kind) {
    bool changed = false;
    if (visibleViews_ > 0) {
        --visibleViews_;
        changed = true;
    }
    if (kind == window && visibleWindows_ > 0) {
        --visibleWindows_;
        changed = true;
    }
    if (changed) emit visibleViewsChanged();
}

void Monitor::refreshSoon(std::shared_ptr<platform::AppTermination::Ending> ending) {
    pollEnding(std::move(ending), 0);
}

void Monitor::pollEnding(std::shared_ptr<platform::AppTermination::Ending> ending, int failed) {
    later(kQuitPoll, [this, ending, failed] {
        // Sampling is brought forward once the app has ended, or after the fifteenth check (failed
        // is 14) if it has not, so the list is refreshed either way.
        if (ending->ended() || failed + 1 >= kQuitChecks) {
            cutPause();
            return;
        }
        pollEnding(ending, failed + 1);
    });
}

// Timers and threads

Scheduler::TimerId Monitor::later(double seconds, std::function<void()> job) {
    // The job must remove its own id from timers_, but the id exists only after the scheduler
    // returns it; the shared slot carries it in. This needs a scheduler that does not run the job
    // inside after(), when the slot would still be 0.
    auto slot = std::make_shared<Scheduler::TimerId>(0);
    Scheduler::TimerId id = services_.scheduler->after(
        Seconds(seconds), [this, slot, job = std::move(job), alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock()) return;
            timers_.erase(*slot);
            job();
        });
    *slot = id;
    timers_.insert(id);
    return id;
}

// Clears the caller's optional as well, so the same id is not cancelled twice and a test for a
// pending timer stays truthful.
void Monitor::cancelTimer(std::optional<Scheduler::TimerId>& id) {
    if (!id) return;
    services_.scheduler->cancel(*id);
    timers_.erase(*id);
    id.reset();
}

std::function<void(std::function<void()>)> Monitor::poster() const {
    // The token is checked when the job runs, not when it is posted, because the monitor may be
    // destroyed while the job waits in the queue.
    return [post = services_.post, alive = std::weak_ptr<bool>(alive_)](std::function<void()> job) {
        post([alive, job = std::move(job)] {
            if (alive.lock()) job();
        });
    };
}

// Applying a snapshot

void Monitor::apply(LiveSnapshot snapshot) {
    if (!isPreview_) {
        recordHistory(snapshot);
        if (services_.alerts) services_.alerts->check(snapshot);
    }

    for (Metric::Kind metric : Metric::allCases) {
        // Stays empty when the sample has no reading, and then no point is added: a gap is not
        // drawn as zero.
        std::optional<double> value;
        switch (metric) {
        case Metric::cpu:
            if (snapshot.cpu) value = snapshot.cpu->user + snapshot.cpu->system;
            break;
        case Metric::memory:
            if (snapshot.memory) {
                // A total of 0 is replaced by 1 to avoid dividing by zero.
                double total = snapshot.memory->total == 0 ? 1.0 : static_cast<double>(snapshot.memory->total);
                value = static_cast<double>(snapshot.memory->used()) / total;
            }
            break;
        case Metric::gpu:
            if (snapshot.gpu) value = snapshot.gpu->device;
            break;
        case Metric::power:
            // With a battery the graph shows its charge, otherwise the system's draw on a scale of
            // 60 W: 30 W gives 0.5, and anything above 60 W stays at 1.
            if (snapshot.battery)
                value = static_cast<double>(snapshot.battery->percent) / 100;
            else if (snapshot.systemWatts)
                value = std::min(*snapshot.systemWatts / 60, 1.0);
            break;
        case Metric::disk:
            // Disk and network points are stored as raw rates. Their scale depends on the highest
            // point still in the window, so history() divides them when it is asked.
            value = snapshot.diskReadPerSecond + snapshot.diskWritePerSecond;
            break;
        case Metric::temperature:
            if (snapshot.cpuTemperature) value = std::min(*snapshot.cpuTemperature / 110, 1.0);
            break;
        case Metric::network:
            value = snapshot.networkInPerSecond;
            break;
        }
        if (value) record(*value, snapshot.date, rawHistory_[metric]);
    }
    record(snapshot.networkOutPerSecond, snapshot.date, rawUpload_);

    // An app list marks a full sample. The app logs and the system issue move only on those, since
    // a light sample's empty list would look as if every app had gone.
    const bool full = !snapshot.apps.empty();
    if (full) {
        updateSystemIssue(snapshot);
        recordAppCPU(snapshot);
        recordAppMemory(snapshot);
    }

    LiveSnapshot merged = std::move(snapshot);
    // A light sample takes the app list and process count from the previous snapshot, and the
    // other values below only where it has none of its own. Memory, CPU and rates are left as
    // sampled.
    if (snapshot_ && !full) {
        const LiveSnapshot& previous = *snapshot_;
        merged.apps = previous.apps;
        merged.processCount = previous.processCount;
        if (!merged.gpu) merged.gpu = previous.gpu;
        if (!merged.battery) merged.battery = previous.battery;
        if (!merged.systemWatts) merged.systemWatts = previous.systemWatts;
        if (!merged.cpuTemperature) merged.cpuTemperature = previous.cpuTemperature;
        if (!merged.diskAvailable) merged.diskAvailable = previous.diskAvailable;
        if (!merged.diskCapacity) merged.diskCapacity = previous.diskCapacity;
        if (!merged.sound) merged.sound = previous.sound;
        if (merged.fanRPM.empty()) merged.fanRPM = previous.fanRPM;
    }

    // Watts are shared out before present() removes the system row, so on a full sample the
    // system's part of the draw is not spread over the apps.
    std::vector<AppUsage> rows = withWatts(std::move(merged.apps), powerDraw(merged));
    rows = present(std::move(rows), systemIssue_);
    WallTime now = services_.clock->now();
    for (auto& row : rows)
        row = withAverages(std::move(row), now);
    merged.apps = std::move(rows);

    // Must come before publishing, or a reading older than the user's last change would make the
    // volume control jump back.
    holdLocalSound(merged);
    auto published = std::make_shared<const LiveSnapshot>(std::move(merged));
    publish(published);
    updateSoundSymbol();
    updateMenuBar(published);
}

void Monitor::publish(std::shared_ptr<const LiveSnapshot> snapshot) {
    // State and handle are both set before the signal, so slots that read back during it see the
    // new snapshot.
    snapshot_ = snapshot;
    snapshotHandle_.setSnapshot(std::move(snapshot));
    emit snapshotChanged();
}

void Monitor::record(double value, WallTime at, Series& series) {
    appendInOrder(series, GraphPoint{at, value});
    dropBefore(series, minus(at, kSeriesSeconds));
}

std::optional<double> Monitor::powerDraw(const LiveSnapshot& merged) {
    const auto& battery = merged.battery;
    // Unplugged, the battery's own rate comes first if it exceeds 0.1 W, then the system's watts,
    // then the battery's rate in any case. The absolute value is taken because the reading may be
    // negative: -12 W counts as 12.
    if (battery && !battery->onExternalPower && battery->watts && std::abs(*battery->watts) > 0.1)
        return std::abs(*battery->watts);
    if (merged.systemWatts) return merged.systemWatts;
    if (battery && battery->watts) return std::abs(*battery->watts);
    return std::nullopt;
}

std::vector<AppUsage> Monitor::withWatts(std::vector<AppUsage> rows, std::optional<double> draw) {
    if (!draw || !(*draw > 0) || rows.empty()) return rows;
    // With a draw of 20 W, a row with cpu 0.5 and gpu 0.25 weighs 1, as does a row with cpu 1 and
    // no GPU reading; each gets 10 W.
    auto weight = [](const AppUsage& row) { return row.cpu + 2 * row.gpu.value_or(0); };
    double total = 0;
    for (const auto& row : rows)
        total += weight(row);
    // With no load at all there is nothing to divide by, and the rows keep the watts they came
    // with.
    if (!(total > 0)) return rows;
    for (auto& row : rows) {
        row.watts = weight(row) * *draw / total;
        // Children use the rows' total, so a child's watts are a part of the whole draw and must
        // not be added to its parent's.
        for (auto& child : row.children)
            child.watts = weight(child) * *draw / total;
    }
    return rows;
}

// Rows of the system kind are shown only while there is an issue, renamed after it and flagged;
// the other rows pass through in order.
std::vector<AppUsage> Monitor::present(std::vector<AppUsage> rows, const std::optional<SystemActivity>& issue) {
    std::vector<AppUsage> result;
    result.reserve(rows.size());
    for (auto& row : rows) {
        if (row.identity.kind == AppIdentity::Kind::system) {
            if (!issue) continue;
            row.name = "Linux · " + issue->description;
            row.flag = "Unusual";
        }
        result.push_back(std::move(row));
    }
    return result;
}

bool Monitor::keepHistory() const {
    return services_.settings->boolean("keepHistory", true);
}

void Monitor::recordHistory(const LiveSnapshot& snapshot) {
    if (!services_.record) return;
    if (!keepHistory()) return;
    std::optional<double> appSeconds;
    if (!snapshot.apps.empty()) {
        // The time this app list stands for, counted from the last full sample. The limits keep a
        // long gap from counting as more than 120 s and a clock set back from counting as
        // negative. The first full sample has no predecessor, so its length is absent.
        if (lastAppSample_) appSeconds = std::clamp(secondsBetween(*lastAppSample_, snapshot.date), 0.0, 120.0);
        lastAppSample_ = snapshot.date;
    }
    services_.record(snapshot, appSeconds);
}

void Monitor::updateSystemIssue(const LiveSnapshot& snapshot) {
    const auto& activity = snapshot.systemActivity;
    // Works with a delay in both directions, so a short burst or lull does not make the issue
    // flicker. With activity at 0, 5 and 10 s it appears at 10 s; it goes once samples without
    // activity span 30 s. Each side resets the other's start time.
    std::optional<SystemActivity> issue = systemIssue_;
    if (!activity) {
        systemUnusualSince_.reset();
        if (!issue) return;
        if (!systemCalmSince_) systemCalmSince_ = snapshot.date;
        if (secondsBetween(*systemCalmSince_, snapshot.date) >= 30) {
            issue.reset();
            systemCalmSince_.reset();
        }
    } else {
        systemCalmSince_.reset();
        if (!systemUnusualSince_) systemUnusualSince_ = snapshot.date;
        // The 10 s wait applies only to a first appearance; while an issue is shown, new activity
        // replaces its text at once.
        if (secondsBetween(*systemUnusualSince_, snapshot.date) < 10 && !issue) return;
        issue = activity;
    }
    if (!(issue == systemIssue_)) {
        systemIssue_ = std::move(issue);
        emit systemIssueChanged();
    }
}

void Monitor::recordAppCPU(const LiveSnapshot& snapshot) {
    WallTime cutoff = minus(snapshot.date, kAppLogSeconds);
    // The ids of this sample, borrowed from it: every app and process is listed each turn, so copying each id
    // into a tree would cost more than the logging itself.
    std::unordered_set<std::string_view> seen;
    std::size_t rows = snapshot.apps.size();
    for (const auto& row : snapshot.apps)
        rows += row.children.size();
    seen.reserve(rows);
    auto log = [&](const AppUsage& row) {
        seen.insert(row.id());
        auto& cpu = cpuLog_[row.id()];
        appendInOrder(cpu, Timed<double>{snapshot.date, row.cpu});
        dropBefore(cpu, cutoff);
        // A missing GPU reading adds no zero, so the average covers measured samples only.
        if (row.gpu) {
            auto& gpu = gpuLog_[row.id()];
            appendInOrder(gpu, Timed<double>{snapshot.date, *row.gpu});
            dropBefore(gpu, cutoff);
        }
    };
    for (const auto& row : snapshot.apps) {
        log(row);
        for (const auto& child : row.children)
            log(child);
    }
    // Ids absent from this sample lose their log at once, so an app that comes back starts a new
    // average.
    std::erase_if(cpuLog_, [&](const auto& entry) { return !seen.contains(entry.first); });
    std::erase_if(gpuLog_, [&](const auto& entry) { return !seen.contains(entry.first); });
}

void Monitor::recordAppMemory(const LiveSnapshot& snapshot) {
    WallTime cutoff = minus(snapshot.date, kMemoryLogSeconds);
    std::unordered_set<std::string_view> rows;
    rows.reserve(snapshot.apps.size());
    for (const auto& row : snapshot.apps) {
        rows.insert(row.id());
        auto& log = memoryLog_[row.id()];
        // At most one point a minute is kept per app, up to an hour back, which bounds a log at
        // about 61 points. Children are not logged.
        if (log.empty() || atLeast(log.back().time, snapshot.date, kMemoryPointEvery)) {
            appendInOrder(log, Timed<std::uint64_t>{snapshot.date, row.memory});
            dropBefore(log, cutoff);
        }
    }
    std::erase_if(memoryLog_, [&](const auto& entry) {
        if (rows.contains(entry.first)) return false;
        // Unlike the CPU logs, the log of an app that is not listed survives until its last point
        // is an hour old, so an app that drops out of the list briefly keeps its starting point
        // for growth.
        return entry.second.empty() || atLeast(entry.second.back().time, snapshot.date, kMemoryLogSeconds);
    });
}

AppUsage Monitor::withAverages(AppUsage row, WallTime now) const {
    const double memory = services_.physicalMemory == 0 ? 1.0 : static_cast<double>(services_.physicalMemory);
    // Used for the row and for each child; the memory change and the growth note further down are
    // for the row alone.
    auto averages = [&](AppUsage& r) {
        if (auto it = cpuLog_.find(r.id()); it != cpuLog_.end() && !it->second.empty()) {
            double sum = 0;
            for (const auto& p : it->second)
                sum += p.value;
            r.cpuAverage = sum / static_cast<double>(it->second.size());
        } else {
            // The row may be carried over from the previous snapshot with an average already set,
            // so an absent log must clear it.
            r.cpuAverage.reset();
        }
        if (auto it = gpuLog_.find(r.id()); it != gpuLog_.end() && !it->second.empty()) {
            double sum = 0, peak = it->second.front().value;
            for (const auto& p : it->second) {
                sum += p.value;
                peak = std::max(peak, p.value);
            }
            r.gpuAverage = sum / static_cast<double>(it->second.size());
            r.gpuPeak = peak;
        }
        r.memoryShare = static_cast<double>(r.memory) / memory;
    };
    averages(row);

    if (auto it = memoryLog_.find(row.id()); it != memoryLog_.end() && !it->second.empty()) {
        const auto& log = it->second;
        const auto& first = log.front();
        // A change is reported only when the log reaches back at least five minutes.
        if (secondsBetween(first.time, now) >= 300) {
            // Both sides are made signed before subtracting, so that a shrinking app gives a
            // negative change instead of wrapping around.
            row.memoryChange = static_cast<std::int64_t>(row.memory) - static_cast<std::int64_t>(first.value);
            // A note already on the row takes precedence over the growth note.
            if (!row.note) {
                const Timed<std::uint64_t>* lowest = &log.front();
                std::uint64_t highest = 0;
                for (const auto& p : log) {
                    if (p.value < lowest->value) lowest = &p;
                    highest = std::max(highest, p.value);
                }
                // Growth means at least 500 MB above the lowest point and no logged point above
                // the present value. With 1.0 GB logged 20 minutes ago, 1.3 GB 10 minutes ago and
                // 1.6 GB now, the note says "growing for 20 min". Among equal lowest points the
                // earliest counts.
                if (row.memory >= lowest->value + 500'000'000ULL && row.memory >= highest) {
                    auto minutes = static_cast<std::int64_t>(secondsBetween(lowest->time, now) / 60);
                    row.note = "growing for " + std::to_string(std::max<std::int64_t>(minutes, 1)) + " min";
                }
            }
        }
    }
    for (auto& child : row.children)
        averages(child);
    return row;
}

// Graph series

Monitor::SeriesMap Monitor::history() const {
    // Scaling is done on a copy; dividing rawHistory_ itself would shrink the points again at each
    // call.
    SeriesMap result = rawHistory_;
    for (Metric::Kind metric : {Metric::disk, Metric::network}) {
        auto it = result.find(metric);
        if (it == result.end()) continue;
        // graphTop has a value for both of these metrics, and niceTop returns at least 0.1 MiB, so
        // neither the dereference nor the division can fail.
        double top = *graphTop(metric);
        for (auto& point : it->second)
            point.value /= top;
    }
    return result;
}

Monitor::Series Monitor::uploadHistory() const {
    Series result = rawUpload_;
    // Uses the same top as the download series, so the two lines can be compared on one graph.
    double top = *graphTop(Metric::network);
    for (auto& point : result)
        point.value /= top;
    return result;
}

QList<QPointF> Monitor::points(const Series& series) {
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(series.size()));
    for (const GraphPoint& p : series)
        out.append(QPointF(secondsSince1970(p.time), p.value));
    return out;
}

QVariantMap Monitor::seriesByMetric() const {
    QVariantMap out;
    for (const auto& [kind, series] : history())
        out.insert(qt(Metric(kind).rawValue()), QVariant::fromValue(points(series)));
    // Upload is not a metric of its own, so it goes into the map under an extra key beside the
    // metrics' raw values.
    out.insert(QStringLiteral("upload"), QVariant::fromValue(points(uploadHistory())));
    return out;
}

std::optional<double> Monitor::graphTop(Metric metric) const {
    auto peakOf = [](const Series* series, double peak) {
        if (series)
            for (const auto& p : *series)
                peak = std::max(peak, p.value);
        return peak;
    };
    auto seriesOf = [&](Metric::Kind kind) -> const Series* {
        auto it = rawHistory_.find(kind);
        return it == rawHistory_.end() ? nullptr : &it->second;
    };
    switch (static_cast<Metric::Kind>(metric)) {
    case Metric::disk:
        return niceTop(peakOf(seriesOf(Metric::disk), 0));
    case Metric::network:
        // The peak is taken over both directions: 3 MiB/s down and 7 MiB/s up give a top of 10
        // MiB/s for both lines.
        return niceTop(peakOf(&rawUpload_, peakOf(seriesOf(Metric::network), 0)));
    default:
        return std::nullopt;
    }
}

double Monitor::niceTop(double peak) {
    static constexpr std::array<double, 15> ladder{0.1, 0.25, 0.5, 1,   2,    5,    10,  20,
                                                   50,  100,  200, 500, 1000, 2000, 5000};
    // Picks the first step not below the peak: 3 MiB gives 5 MiB, and exactly 5 MiB stays 5 MiB.
    // Above 5000 MiB the top is fixed at 10000 MiB.
    for (double step : ladder) {
        if (step * kMiB >= peak) return step * kMiB;
    }
    return 10000 * kMiB;
}

// Menu-bar copy

void Monitor::updateMenuBar(const std::shared_ptr<const LiveSnapshot>& snapshot) {
    // The menu bar gets a new copy at most every 5 s, however fast the window samples. The strain
    // is detected after this check too, so it changes no faster than the copy it belongs to.
    if (menuBarSnapshot_ && menuBarUpdatedAt_ && !atLeast(*menuBarUpdatedAt_, snapshot->date, kMenuBarEvery)) return;
    menuBarUpdatedAt_ = snapshot->date;
    menuBarSnapshot_ = snapshot;
    menuBarHandle_.setSnapshot(snapshot);
    menuBarHistory_ = history();
    emit menuBarChanged();
    auto strain = Strain::detect(*snapshot, thermal_, DisplayUnits::read(*services_.settings));
    if (!(strain == strain_)) {
        strain_ = std::move(strain);
        emit strainChanged();
    }
}

void Monitor::refreshMenuBar() {
    if (!snapshot_) return;
    // Clearing the time and the copy lets the interval check pass, so the current snapshot is
    // taken without waiting.
    menuBarUpdatedAt_.reset();
    menuBarSnapshot_.reset();
    updateMenuBar(snapshot_);
}

// Bluetooth

void Monitor::refreshBluetooth(std::function<void()> then) {
    // The continuation also runs when there is nothing to read with, and later when a read fails,
    // because the alert and page loops schedule their next turn from it.
    if (!services_.readBluetooth || !services_.background) {
        if (then) then();
        return;
    }
    // Reads can overlap and finish out of order. Numbered at the start, read 4 arriving after read
    // 5 was shown is dropped, though its continuation still runs.
    std::uint64_t started = ++bluetoothReadsStarted_;
    auto post = poster();
    services_.background([read = services_.readBluetooth, post, started, then = std::move(then), this]() mutable {
        auto reading = read();
        post([this, reading = std::move(reading), started, then = std::move(then)]() mutable {
            if (reading && started > bluetoothShownRead_) {
                bluetoothShownRead_ = started;
                // These signal values are removed before the reading is stored, so the views, the
                // alerts and the history all get the same cleaned list.
                for (auto& device : reading->connected) {
                    if (device.rssi && (*device.rssi == 0 || *device.rssi == 127)) device.rssi.reset();
                }
                bluetooth_ = reading;
                snapshotHandle_.setBluetooth(std::make_shared<const BluetoothSnapshot>(*reading));
                emit bluetoothChanged();
                if (services_.alerts) services_.alerts->check(*reading);
                if (services_.recordBluetooth && keepHistory())
                    services_.recordBluetooth(*reading, services_.clock->now());
            }
            if (then) then();
        });
    });
}

void Monitor::bluetoothPageAppeared() {
    // Ends any earlier loop first, so a second call without a disappearance between them does not
    // leave two loops running.
    bluetoothPageDisappeared();
    bluetoothPageActive_ = true;
    bluetoothPageTurn(bluetoothPageGeneration_);
}

void Monitor::bluetoothPageDisappeared() {
    // Cancelling the timer does not stop a read in progress. Raising the generation makes that
    // read's continuation see an outdated number and schedule nothing, even if the page has
    // reopened meanwhile.
    ++bluetoothPageGeneration_;
    bluetoothPageActive_ = false;
    cancelTimer(bluetoothLoop_);
}

void Monitor::bluetoothPageTurn(std::uint64_t generation) {
    if (!bluetoothPageActive_ || generation != bluetoothPageGeneration_) return;
    refreshBluetooth([this, generation] {
        if (!bluetoothPageActive_ || generation != bluetoothPageGeneration_) return;
        bluetoothLoop_ = later(kBluetoothPageEvery, [this, generation] {
            bluetoothLoop_.reset();
            bluetoothPageTurn(generation);
        });
    });
}

void Monitor::setConnected(bool connect, const BluetoothDevice& device, std::function<void(bool)> done) {
    if (!done) done = [](bool) {};
    // An address stays in the busy set until finishConnect has read the devices again, so a second
    // request for it is answered with false straight away.
    if (!device.address || bluetoothBusy_.contains(*device.address)) {
        done(false);
        return;
    }
    // No per-app Bluetooth permission on Linux: the request is granted, BlueZ's errors are failures.
    const std::string address = *device.address;
    bluetoothBusy_.insert(address);
    emit bluetoothBusyChanged();

    auto* control = services_.bluetoothControl;
    if (!control) {
        finishConnect(address, false, std::move(done));
        return;
    }
    // Shared by the timeout and the control's answer: the first to arrive sets it and the other
    // returns, so done is called once. A plain bool is enough as long as timers and posted jobs
    // run on one thread.
    auto settled = std::make_shared<bool>(false);
    auto timeout = std::make_shared<std::optional<Scheduler::TimerId>>();
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
    *timeout = later(connectTimeout, [this, settled, address, shared] {
        if (*settled) return;
        *settled = true;
        finishConnect(address, false, *shared);
    });
    auto post = poster();
    // The control may answer from a thread of its own, so the outcome is posted back before it
    // touches the timer or the busy set.
    auto answer = [this, post, settled, timeout, address, shared](bool outcome) {
        post([this, settled, timeout, address, shared, outcome] {
            if (*settled) return;
            *settled = true;
            cancelTimer(*timeout);
            finishConnect(address, outcome, *shared);
        });
    };
    if (connect)
        control->connect(address, answer);
    else
        control->disconnect(address, answer);
}

void Monitor::finishConnect(const std::string& address, bool outcome, std::function<void(bool)> done) {
    // Waits a second and then reads the devices, so that the busy mark goes and done is called
    // only after the list had a chance to show the new state.
    later(1, [this, address, outcome, done = std::move(done)] {
        refreshBluetooth([this, address, outcome, done] {
            bluetoothBusy_.erase(address);
            emit bluetoothBusyChanged();
            done(outcome);
        });
    });
}

// Apps, toasts, sound, insights

void Monitor::quit(const std::string& appId, std::function<void(bool)> done) {
    if (!done) done = [](bool) {};
    ask(appId, [done = std::move(done)](const Ending& ending) { done(ending != nullptr); });
}

void Monitor::ask(const std::string& appId, std::function<void(const Ending&)> done) {
    auto* apps = services_.apps;
    // An empty id and the application's own id are refused here, before any background work; a
    // null ending tells the caller that nothing was asked to quit.
    if (!apps || !services_.background || appId.empty() || appId == services_.ownAppId) {
        done(nullptr);
        return;
    }
    auto post = poster();
    services_.background([apps, appId, own = services_.ownAppId, post, done = std::move(done), this]() mutable {
        auto ending = apps->terminate(appId, own);
        post([this, ending, done = std::move(done)] {
            // Speeds up the next sample once the app has ended; the caller's own handling of the
            // ending does not depend on it.
            if (ending) refreshSoon(ending);
            done(ending);
        });
    });
}

void Monitor::quitWithToast(const AppUsage& app) {
    if (!app.bundlePath) return;
    // The toast says what happened: the memory freed once the app has ended, or only that it was asked (it may
    // be asking its user to save, or live on without windows).
    ask(*app.bundlePath, [this, name = app.name, freed = Format::bytes(app.memory)](const Ending& ending) {
        if (ending) toastWhenEnded(ending, name + " quit · " + freed + " freed", "Asked " + name + " to quit", 0);
    });
}

void Monitor::toastWhenEnded(const Ending& ending, std::string ended, std::string asked, int checks) {
    if (ending->ended()) {
        show(ended);
        return;
    }
    // The first check is immediate and fifteen more follow 0.2 s apart, so the wording falls back
    // to "Asked" after 3 s.
    if (checks >= kQuitChecks) {
        show(asked);
        return;
    }
    later(kQuitPoll, [this, ending, ended = std::move(ended), asked = std::move(asked), checks]() mutable {
        toastWhenEnded(ending, std::move(ended), std::move(asked), checks + 1);
    });
}

void Monitor::show(const std::string& text) {
    if (toast_ != text) {
        toast_ = text;
        emit toastChanged();
    }
    later(kToastSeconds, [this, text] {
        // The timer clears only the text it was started for, so a different toast shown in the
        // meantime keeps its own full time.
        if (toast_ == text) {
            toast_.reset();
            emit toastChanged();
        }
    });
}

namespace {
// How long a volume or mute the user set wins over the server's readings: longer than a change takes to
// reach a busy server and be read back.
constexpr auto kLocalSoundHold = std::chrono::milliseconds(1500);
} // namespace

void Monitor::noteLocalSound(std::optional<double> volume, std::optional<bool> muted) {
    // A hold that is still running is extended, not replaced: muting within 1.5 s of a volume
    // change keeps both values and renews the deadline for both. After expiry it starts empty. The
    // steady clock keeps wall-clock changes from lengthening or ending the hold.
    LocalSound local =
        localSound_ && std::chrono::steady_clock::now() < localSound_->until ? *localSound_ : LocalSound{};
    if (volume) local.volume = volume;
    if (muted) local.muted = muted;
    local.until = std::chrono::steady_clock::now() + kLocalSoundHold;
    localSound_ = local;
}

void Monitor::holdLocalSound(LiveSnapshot& snapshot) const {
    if (!localSound_ || !snapshot.sound || std::chrono::steady_clock::now() >= localSound_->until) return;
    // The volume is replaced only where the snapshot has one, so an output without a volume
    // reading does not gain one.
    if (localSound_->volume && snapshot.sound->volume) snapshot.sound->volume = localSound_->volume;
    if (localSound_->muted) snapshot.sound->isMuted = *localSound_->muted;
}

void Monitor::setVolume(double value) {
    if (services_.setVolume && services_.background)
        services_.background([set = services_.setVolume, value] { set(value); });
    // The new value is published without waiting for the background write, which lets the control
    // follow the user's hand.
    if (snapshot_ && snapshot_->sound) {
        auto copy = std::make_shared<LiveSnapshot>(*snapshot_);
        copy->sound->volume = value;
        // Raising the volume of a muted output also unmutes it; setting it to 0 leaves the mute as
        // it is.
        const bool unmute = value > 0 && copy->sound->isMuted;
        if (unmute) {
            if (services_.setMuted && services_.background)
                services_.background([set = services_.setMuted] { set(false); });
            copy->sound->isMuted = false;
        }
        noteLocalSound(value, unmute ? std::optional<bool>(false) : std::nullopt);
        publish(std::move(copy));
    }
    updateSoundSymbol();
}

void Monitor::setMuted(bool muted) {
    if (services_.setMuted && services_.background)
        services_.background([set = services_.setMuted, muted] { set(muted); });
    if (snapshot_ && snapshot_->sound) {
        auto copy = std::make_shared<LiveSnapshot>(*snapshot_);
        copy->sound->isMuted = muted;
        // Only the mute is noted here; a volume set shortly before stays held along with it.
        noteLocalSound(std::nullopt, muted);
        publish(std::move(copy));
    }
    updateSoundSymbol();
}

void Monitor::setOutput(quint32 deviceId) {
    if (!snapshot_ || !snapshot_->sound) return;
    const auto& outputs = snapshot_->sound->outputs;
    auto it = std::find_if(outputs.begin(), outputs.end(), [&](const AudioOutput& o) { return o.id == deviceId; });
    if (it == outputs.end() || !services_.setOutput || !services_.background) return;
    // Copied because outputs refers into the current snapshot, which publish() replaces below, and
    // because the background job runs later.
    const AudioOutput device = *it;
    services_.background([set = services_.setOutput, device] { set(device); });
    // Shown at once. A read right after the write may still give the old default: the server's change event
    // (`audioDevicesChanged`) brings its own word.
    auto copy = std::make_shared<LiveSnapshot>(*snapshot_);
    copy->sound->output = device;
    publish(std::move(copy));
    updateSoundSymbol();
}

void Monitor::updateSoundSymbol() {
    // Without a sound reading the last symbol stays, so the icon does not change during a gap.
    if (!snapshot_ || !snapshot_->sound) return;
    std::string symbol = app::soundSymbol(&*snapshot_->sound);
    if (symbol != soundSymbol_) {
        soundSymbol_ = std::move(symbol);
        emit soundSymbolChanged();
    }
}

void Monitor::audioDevicesChanged() {
    ++audioDevicesVersion_;
    emit audioDevicesVersionChanged();
    if (snapshot_ && snapshot_->sound && services_.readSound && services_.background) {
        auto post = poster();
        services_.background([read = services_.readSound, post, this] {
            auto sound = read();
            post([this, sound = std::move(sound)] {
                // The state is checked and copied again on return, because a newer sample may have
                // been published during the read; only its sound part is replaced.
                if (!snapshot_ || !snapshot_->sound) return;
                auto copy = std::make_shared<LiveSnapshot>(*snapshot_);
                copy->sound = sound;
                holdLocalSound(*copy);
                publish(std::move(copy));
                updateSoundSymbol();
            });
        });
    }
    updateSoundSymbol();
    if (services_.router) services_.router->refresh(true);
}

void Monitor::insights(std::int64_t days, std::function<void(std::optional<InsightsReport>)> done) {
    if (!services_.report) {
        done(std::nullopt);
        return;
    }
    // Days are limited to 1 to 30 before the narrowing cast: 0 becomes 1 and 365 becomes 30.
    int clamped = static_cast<int>(std::clamp<std::int64_t>(days, 1, 30));
    auto post = poster();
    services_.report(clamped, services_.clock->now(), [post, done = std::move(done)](InsightsReport report) mutable {
        post([done = std::move(done), report = std::move(report)]() mutable { done(std::move(report)); });
    });
}

void Monitor::deleteHistory() {
    if (services_.deleteHistory) services_.deleteHistory();
}

void Monitor::replaceSound(std::optional<SoundSnapshot> sound) {
    if (!snapshot_) return;
    // Publishes the given sound as it is, without applying a held volume or mute.
    auto copy = std::make_shared<LiveSnapshot>(*snapshot_);
    copy->sound = std::move(sound);
    publish(std::move(copy));
}

// Texts for the views

QString Monitor::strainText() const {
    // Texts that may be absent reach QML as an empty string, here and in the toast and system
    // issue getters.
    return strain_ ? qt(strain_->text) : QString();
}
QString Monitor::toastText() const {
    return toast_ ? qt(*toast_) : QString();
}
QString Monitor::soundSymbolText() const {
    return qt(soundSymbol_);
}
QStringList Monitor::bluetoothBusyList() const {
    QStringList list;
    for (const auto& address : bluetoothBusy_)
        list << qt(address);
    return list;
}
QString Monitor::systemIssueText() const {
    return systemIssue_ ? qt(systemIssue_->description) : QString();
}

} // namespace tavrix::app
