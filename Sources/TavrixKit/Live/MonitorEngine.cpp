/*
 * Builds one snapshot of the machine per request, as a job on a worker. Each sample reads the disk
 * and network counters and the system figures; a full one also reads the processes, groups them
 * into apps and ranks those. Counters become rates by comparison with the reading kept from an
 * earlier sample, and slow readings are cached and repeated in between. Names and network totals
 * are kept per app between samples. The order of the steps matters, since later ones use what
 * earlier ones stored.
 */
#include "TavrixKit/Live/MonitorEngine.hpp"

#include "TavrixKit/Readers/SystemActivity.hpp"

#include <algorithm>
#include <string_view>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unordered_map>
#include <unordered_set>

namespace tavrix {

namespace {

/// A counter that fell (a disk or interface went away, a counter reset) gives no rate, never a wrapped one.
double rate(std::uint64_t now, std::uint64_t before, double elapsed) {
    if (now < before) return 0;
    // A rise from 1,000 to 3,000 bytes over 2 seconds gives 1,000 per second. The callers make
    // sure that elapsed is above 0.
    return static_cast<double>(now - before) / elapsed;
}

// Figures added up over a set of processes; app rows and child rows both go through it, so they
// are summed in the same way.
struct ProcessSums {
    double cpu = 0;
    std::uint64_t memory = 0;
    double diskReadRate = 0;
    double diskWriteRate = 0;
    std::optional<double> gpu;
    std::int64_t threads = 0;
    double networkIn = 0;
    double networkOut = 0;
};

// Takes a range of pointers, so the samples stay in their group and are not copied. A process
// missing from the network map adds nothing.
template <class Processes>
ProcessSums sum(const Processes& processes, const MonitorEngine::GPUByProcess& gpu,
                const MonitorEngine::NetworkByProcess& network) {
    ProcessSums s;
    for (const ProcessSample* p : processes) {
        s.cpu += p->cpu;
        s.memory += p->memory;
        s.diskReadRate += p->diskReadRate;
        s.diskWriteRate += p->diskWriteRate;
        s.threads += p->threads;
        // The sum turns from absent to a number at the first process with a GPU entry, so a row
        // without such an entry keeps an absent GPU share.
        if (auto g = gpu.find(p->pid); g != gpu.end()) s.gpu = s.gpu.value_or(0) + g->second;
        if (auto n = network.find(p->pid); n != network.end()) {
            s.networkIn += n->second.in;
            s.networkOut += n->second.out;
        }
    }
    return s;
}

// CPU and memory are left out because the AppUsage constructor has already taken them: from the
// group for an app row, from the sums for a child row.
void apply(AppUsage& row, const ProcessSums& s) {
    row.diskReadRate = s.diskReadRate;
    row.diskWriteRate = s.diskWriteRate;
    row.gpu = s.gpu;
    row.threads = s.threads;
    row.networkInRate = s.networkIn;
    row.networkOutRate = s.networkOut;
}

} // namespace

MonitorEngine::MonitorEngine(std::unique_ptr<EngineSources> sources, const Clock& clock, Namer namer)
    : sources_(std::move(sources)), clock_(clock), namer_(std::move(namer)) {
    // An empty std::function would throw when called, so the default naming steps in here and
    // groupApps can call namer_ without a check.
    if (!namer_) namer_ = [](const AppIdentity& identity) { return AppGrouping::displayName(identity); };
}

MonitorEngine::~MonitorEngine() = default;

// The job captures this, so the engine must exist until the job has run. Freed memory is given
// back before the future becomes ready.
std::future<LiveSnapshot> MonitorEngine::sample(Detail detail, int topApps, bool threads) {
    return worker_.submit([this, detail, topApps, threads] {
        LiveSnapshot snap = sampleNow(detail, topApps, threads);
        releaseFreedMemory(snap);
        return snap;
    });
}

// The callback runs inside the worker's job, not on the caller's thread, and must not be empty. It
// gets the snapshot by move once the freed memory has been given back.
void MonitorEngine::sample(Detail detail, int topApps, bool threads, std::function<void(LiveSnapshot)> done) {
    worker_.post([this, detail, topApps, threads, done = std::move(done)] {
        LiveSnapshot snap = sampleNow(detail, topApps, threads);
        releaseFreedMemory(snap);
        done(std::move(snap));
    });
}

void MonitorEngine::releaseFreedMemory(const LiveSnapshot& snap) {
#if defined(__GLIBC__)
    // A sample of many processes builds lists of megabytes and frees them again; the allocator keeps the freed
    // pages, scattered between those still in use, and over the samples the heap spreads. They go back to the
    // system once the sample is made (a walk over the free lists, far less than the sample itself).
    if (snap.processCount >= manyProcesses) ::malloc_trim(0);
#else
    (void)snap;
#endif
}

// Something never read is due at once. With an interval of 10 and a last reading at second 100, it
// is not due at 109.9 but is at 110.
bool MonitorEngine::due(const std::optional<MonoTime>& last, MonoTime now, double interval) {
    return !last || now - *last >= std::chrono::duration<double>(interval);
}

LiveSnapshot MonitorEngine::sampleNow(Detail detail, int topApps, bool threads) {
    const bool full = detail == Detail::full;
    // Intervals and rates run on the monotonic clock; the wall clock only dates the snapshot.
    const MonoTime now = clock_.monotonicNow();
    LiveSnapshot snap;
    snap.date = clock_.now();

    // 1. Disk counters, and at the full level the free space and volumes when due.
    readDisk(snap, full, now);
    // 2. Network interface counters.
    readNetwork(snap, now);

    // 3. Full level: the slow sensors when due, the processes grouped into apps, and the app lists.
    std::vector<AppGroup> groups;
    // Stays empty at the light level, as do groups and the process count, so a light snapshot has
    // no app lists and reports 0 apps and 0 processes.
    std::optional<SystemActivity> activity;
    std::int64_t processCount = 0;
    if (full) {
        readSlowSensors(now);
        std::vector<ProcessSample> processes = sources_->processes(threads);
        processCount = static_cast<std::int64_t>(processes.size());
        // The activity, the count and the network usage all need the process list, so they are
        // worked out before the list is moved into the groups below.
        activity = SystemActivity::unusual(processes);
        GPUByProcess gpu = sources_->gpuByProcess();
        NetworkByProcess network = readNetworkUsage(processes, now);
        // The processes move into their groups: on a machine of tens of thousands of processes a second copy
        // of the list would be megabytes.
        groups = groupApps(std::move(processes));
        // Comes after readNetworkUsage, so the rows' totals already include this sample's bytes.
        fillAppLists(snap, groups, gpu, network, topApps);
        forgetGoneApps(groups);
        // Must come before readSystem, which uses systemWatts to estimate the battery's remaining
        // time.
        if (auto smc = sources_->smc()) {
            snap.fanRPM = smc->fanRPM;
            snap.systemWatts = smc->systemWatts;
        }
    }

    // 4. System-wide figures.
    readSystem(snap, full);

    // 5. What the slower readings left, and the counts.
    carryCachedFields(snap);
    if (full) snap.systemActivity = std::move(activity);
    snap.appCount = static_cast<std::int64_t>(groups.size());
    snap.processCount = processCount;
    return snap;
}

void MonitorEngine::readDisk(LiveSnapshot& snap, bool full, MonoTime now) {
    // The light level never asks for free space, so a light sample cannot use up the interval and
    // delay the next full reading.
    const bool readFreeSpace = full && due(lastFreeSpaceAt_, now, freeSpaceInterval);
    DiskSnapshot disk = sources_->disk(readFreeSpace);
    if (readFreeSpace) {
        lastFreeSpace_ = disk.available;
        lastCapacity_ = disk.capacity;
        lastFreeSpaceAt_ = now;
        lastDiskDetail_ = {disk.purgeable, disk.name, sources_->volumes()};
    }
    // The first sample has nothing to compare with, and two samples at the same instant would
    // divide by zero; in both cases the rates stay 0.
    if (lastDisk_ && now > lastDisk_->at) {
        double elapsed = Seconds(now - lastDisk_->at).count();
        snap.diskReadPerSecond = rate(disk.bytesRead, lastDisk_->snapshot.bytesRead, elapsed);
        snap.diskWritePerSecond = rate(disk.bytesWritten, lastDisk_->snapshot.bytesWritten, elapsed);
    }
    snap.diskReadTotal = disk.bytesRead;
    snap.diskWrittenTotal = disk.bytesWritten;
    // Stored after the rates are worked out, since they need the previous reading. Light and full
    // samples share it, so a rate spans the time since the latest sample of either level.
    lastDisk_ = Stamped<DiskSnapshot>{disk, now};
}

void MonitorEngine::readNetwork(LiveSnapshot& snap, MonoTime now) {
    auto network = sources_->network();
    // A failed reading leaves lastNetwork_ alone, so the next rate covers the whole gap: after
    // readings at seconds 0 and 4 with a failure at 2, the difference is divided by 4.
    if (!network) return;
    if (lastNetwork_ && now > lastNetwork_->at) {
        double elapsed = Seconds(now - lastNetwork_->at).count();
        snap.networkInPerSecond = rate(network->bytesIn, lastNetwork_->snapshot.bytesIn, elapsed);
        snap.networkOutPerSecond = rate(network->bytesOut, lastNetwork_->snapshot.bytesOut, elapsed);
    }
    snap.networkInTotal = network->bytesIn;
    snap.networkOutTotal = network->bytesOut;
    lastNetwork_ = Stamped<NetworkSnapshot>{*network, now};
}

void MonitorEngine::readSlowSensors(MonoTime now) {
    if (due(lastTemperatureAt_, now, temperatureInterval)) {
        auto reading = sources_->temperatures();
        // A failed sweep clears the cached temperatures instead of leaving old ones on show. The
        // time is stamped all the same, so the next try waits for the interval.
        lastTemperature_ = reading ? reading->cpu() : std::nullopt;
        lastBatteryTemperature_ = reading ? reading->battery() : std::nullopt;
        lastTemperatureAt_ = now;
    }
    // Uses the same interval as the temperatures but keeps its own time; the Wi-Fi link and the
    // wired port are read together, so they belong to the same moment.
    if (due(lastWiFiAt_, now, temperatureInterval)) {
        lastWiFi_ = sources_->wifi();
        lastWired_ = sources_->wired();
        lastWiFiAt_ = now;
    }
}

std::vector<AppGroup> MonitorEngine::groupApps(std::vector<ProcessSample> processes) {
    if (processes.empty()) return {};
    // Looks a name up once per app and then answers from names_, so namer_ is not called again
    // until forgetGoneApps drops the entry.
    auto namer = [this](const AppIdentity& identity) -> std::string {
        auto it = names_.find(identity);
        if (it != names_.end()) return it->second;
        std::string name = namer_(identity);
        names_.emplace(identity, name);
        return name;
    };
    return AppGrouping::group(std::move(processes), namer);
}

MonitorEngine::NetworkByProcess MonitorEngine::readNetworkUsage(const std::vector<ProcessSample>& processes,
                                                                MonoTime now) {
    NetworkByProcess network;
    auto usage = sources_->networkUsage();
    if (!usage) return network;
    std::optional<double> elapsed;
    // Readings closer together than networkUsageMinimumInterval are divided by that minimum, which
    // keeps a tiny gap from blowing up the rates. The first reading has no start time: it yields
    // no rates, yet its bytes still count in the totals below.
    if (lastNetworkUsage_) elapsed = std::max(networkUsageMinimumInterval, Seconds(now - *lastNetworkUsage_).count());
    lastNetworkUsage_ = now;
    for (const auto& [pid, bytes] : *usage)
        if (elapsed)
            network[pid] = {static_cast<double>(bytes.received) / *elapsed, static_cast<double>(bytes.sent) / *elapsed};
    // The few processes with traffic are looked up as the list goes by: no index of every process is built.
    for (const auto& p : processes) {
        auto found = usage->find(p.pid);
        if (found == usage->end()) continue;
        // An app seen for the first time starts at zero here, and the traffic of several processes
        // of one app adds up in one entry.
        Totals& t = networkTotals_[p.app];
        t.received += found->second.received;
        t.sent += found->second.sent;
    }
    return network;
}

void MonitorEngine::fillAppLists(LiveSnapshot& snap, const std::vector<AppGroup>& groups, const GPUByProcess& gpu,
                                 const NetworkByProcess& network, int topApps) const {
    // A group can stand in several lists: build its row once and copy it.
    std::unordered_map<const AppGroup*, AppUsage> rows;
    // The cache is keyed by the group's address, so groups must not change while the lists are
    // filled. The returned reference stays valid as more rows are added, since an unordered_map
    // does not move its elements.
    auto row = [&](const AppGroup& g) -> const AppUsage& {
        auto it = rows.find(&g);
        if (it == rows.end()) it = rows.emplace(&g, usage(g, gpu, network)).first;
        return it->second;
    };

    // A negative topApps is raised to 0 before the conversion; as an unsigned number, -1 would
    // become a huge limit and let every app through.
    const std::size_t top = static_cast<std::size_t>(std::max(topApps, 0));
    for (std::size_t i = 0; i < groups.size() && i < top; ++i)
        snap.apps.push_back(row(groups[i]));

    std::vector<const AppGroup*> byMemory;
    for (const auto& g : groups)
        byMemory.push_back(&g);
    // Pointers are sorted so that the groups keep their order for the other lists; apps with equal
    // memory stay in that order too.
    std::stable_sort(byMemory.begin(), byMemory.end(),
                     [](const AppGroup* a, const AppGroup* b) { return a->memory > b->memory; });
    for (std::size_t i = 0; i < byMemory.size() && i < 3; ++i)
        snap.memoryHeavyApps.push_back(row(*byMemory[i]));

    std::vector<AppUsage> candidates;
    for (const auto& g : groups) {
        // An app with bytes in its running total stays a candidate while it is idle; the second
        // test catches one that has a rate entry but no total.
        bool moved = networkTotals_.count(g.identity) > 0 ||
                     std::any_of(g.processes.begin(), g.processes.end(),
                                 [&](const ProcessSample& p) { return network.count(p.pid) > 0; });
        if (moved) candidates.push_back(row(g));
    }
    snap.networkApps = networkApps(std::move(candidates));
}

void MonitorEngine::forgetGoneApps(const std::vector<AppGroup>& groups) {
    // Names and network totals are kept for the apps still running: an app that ends starts afresh. A sample
    // with no process at all is one that could not read the table, not a machine without apps.
    if (groups.empty()) return;
    std::unordered_set<AppIdentity> present;
    present.reserve(groups.size());
    for (const auto& g : groups)
        present.insert(g.identity);
    // Looking apps up in a set keeps this to one pass over each cache, however many apps are
    // running.
    std::erase_if(names_, [&](const auto& entry) { return !present.contains(entry.first); });
    std::erase_if(networkTotals_, [&](const auto& entry) { return !present.contains(entry.first); });
}

void MonitorEngine::readSystem(LiveSnapshot& snap, bool full) {
    snap.cpu = sources_->cpu();
    snap.memory = sources_->memory();
    if (full) {
        snap.gpu = sources_->gpu();
        if (auto battery = sources_->battery()) {
            // The battery's own temperature wins; the one from the sensor sweep just fills a gap.
            if (!battery->temperatureCelsius) battery->temperatureCelsius = lastBatteryTemperature_;
            battery->estimateTimeLeft(snap.systemWatts);
            snap.battery = battery;
        }
        snap.sound = sources_->sound();
    }
    snap.connection = sources_->connection();
}

// Runs at both levels, so a light sample repeats the last slow readings, which can be older than
// the snapshot's date. Before the first full sample these fields are absent or empty.
void MonitorEngine::carryCachedFields(LiveSnapshot& snap) const {
    snap.cpuTemperature = lastTemperature_;
    snap.wifi = lastWiFi_;
    snap.wired = lastWired_;
    snap.diskAvailable = lastFreeSpace_;
    snap.diskCapacity = lastCapacity_;
    snap.diskPurgeable = lastDiskDetail_.purgeable;
    snap.diskName = lastDiskDetail_.name;
    snap.volumes = lastDiskDetail_.volumes;
}

AppUsage MonitorEngine::usage(const AppGroup& group, const GPUByProcess& gpu, const NetworkByProcess& network) const {
    std::optional<std::string> bundlePath;
    // For an app the identity's id doubles as the bundle path; other kinds leave it absent.
    if (group.identity.kind == AppIdentity::Kind::app) bundlePath = group.identity.id;
    AppUsage row(group.identity, group.name, bundlePath, group.cpu, group.memory,
                 static_cast<std::int64_t>(group.processes.size()));
    std::vector<const ProcessSample*> all;
    all.reserve(group.processes.size());
    for (const auto& p : group.processes)
        all.push_back(&p);
    apply(row, sum(all, gpu, network));
    if (auto it = networkTotals_.find(group.identity); it != networkTotals_.end()) {
        row.networkInTotal = it->second.received;
        row.networkOutTotal = it->second.sent;
    }
    row.children = children(group, gpu, network);
    // Comes last because the note is drawn from the finished children and the row's CPU.
    row.note = note(row);
    return row;
}

std::vector<AppUsage> MonitorEngine::children(const AppGroup& group, const GPUByProcess& gpu,
                                              const NetworkByProcess& network) {
    std::vector<AppUsage> rows;
    // A single process would merely repeat the app's own row, so it gets no child.
    if (group.processes.size() < 2) return rows;
    // Grouped by exact process name, in order of first appearance.
    std::vector<std::vector<const ProcessSample*>> byName;
    // The keys are views into the names held by the group's processes, which must stay in place
    // while the index is in use.
    std::unordered_map<std::string_view, std::size_t> index;
    for (const auto& p : group.processes) {
        // Processes named a, b, a give the first a index 0 and b index 1; the second a finds index
        // 0 and joins the first list.
        auto [it, inserted] = index.emplace(p.name, byName.size());
        if (inserted) byName.emplace_back();
        byName[it->second].push_back(&p);
    }
    std::vector<ProcessSums> sums;
    sums.reserve(byName.size());
    for (const auto& processes : byName)
        sums.push_back(sum(processes, gpu, network));
    // Order the names first and build only the rows, so the sort moves indices rather than rows.
    std::vector<std::size_t> order(byName.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Most CPU first, then most memory; names equal in both keep their order of first appearance.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (sums[a].cpu != sums[b].cpu) return sums[a].cpu > sums[b].cpu;
        return sums[a].memory > sums[b].memory;
    });
    rows.reserve(order.size());
    for (std::size_t i : order) {
        const auto& processes = byName[i];
        const std::string& name = processes.front()->name;
        // Three processes named helper are labelled "helper × 3", while a lone one is just
        // "helper". The bare name goes into the id below, so the id stays the same when the number
        // changes.
        std::string label = processes.size() == 1 ? name : name + " × " + std::to_string(processes.size());
        // The app's id in front keeps children of the same name in two apps apart.
        AppUsage child(AppIdentity{AppIdentity::Kind::tool, group.identity.id + "|" + name}, std::move(label),
                       std::nullopt, sums[i].cpu, sums[i].memory, static_cast<std::int64_t>(processes.size()));
        apply(child, sums[i]);
        rows.push_back(std::move(child));
    }
    return rows;
}

std::optional<std::string> MonitorEngine::note(const AppUsage& row) {
    if (row.cpu < 0.2) return std::nullopt;
    if (row.children.empty()) return std::nullopt;
    const AppUsage& first = row.children.front();
    if (first.cpu < 0.6 * row.cpu) return std::nullopt;
    // A child whose label begins with the app's own name would tell the reader nothing new, so it
    // gives no note.
    if (first.name.rfind(row.name, 0) == 0) return std::nullopt;
    return "mostly " + first.name;
}

std::vector<AppUsage> MonitorEngine::networkApps(std::vector<AppUsage> rows) {
    // Rows with neither a current rate nor any bytes in total are dropped, so the list can end up
    // empty.
    std::erase_if(rows, [](const AppUsage& r) {
        return !(r.networkInRate + r.networkOutRate > 0) && r.networkInTotal + r.networkOutTotal == 0;
    });
    // Current traffic ranks first and the running total breaks ties, so idle apps follow the
    // active ones, ordered by what they have moved so far.
    std::stable_sort(rows.begin(), rows.end(), [](const AppUsage& a, const AppUsage& b) {
        double ra = a.networkInRate + a.networkOutRate, rb = b.networkInRate + b.networkOutRate;
        if (ra != rb) return ra > rb;
        return a.networkInTotal + a.networkOutTotal > b.networkInTotal + b.networkOutTotal;
    });
    if (rows.size() > 15) rows.resize(15);
    return rows;
}

} // namespace tavrix
