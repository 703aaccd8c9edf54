#include "TavrixKit/History/HistoryStore.hpp"

#include "TavrixKit/History/SQLite.hpp"
#include "TavrixKit/Support/XDGFolders.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

constexpr double kAppWriteInterval = 300;
constexpr double kBluetoothWriteInterval = 3600;
constexpr double kPruneInterval = 3600;
constexpr std::int64_t kKeepSeconds = static_cast<std::int64_t>(HistoryStore::keepDays) * 86'400;
constexpr double kDistantPast = -std::numeric_limits<double>::infinity();
/// How long a statement waits for a lock that another process holds.
constexpr int kBusyTimeoutMilliseconds = 1000;

constexpr const char* kCreateMinute = "CREATE TABLE IF NOT EXISTS minute (\n"
                                      "    ts INTEGER PRIMARY KEY, cpu REAL, memory REAL, gpu REAL, watts REAL, "
                                      "battery REAL,\n"
                                      "    disk_read REAL, disk_write REAL, net_in REAL, net_out REAL)";
constexpr const char* kCreateAppHour = "CREATE TABLE IF NOT EXISTS app_hour (\n"
                                       "    hour INTEGER, app TEXT, name TEXT, bundle_path TEXT,\n"
                                       "    cpu_seconds REAL, memory_sum REAL, samples INTEGER, disk_written REAL,\n"
                                       "    net_in REAL DEFAULT 0, net_out REAL DEFAULT 0,\n"
                                       "    PRIMARY KEY (hour, app))";
constexpr const char* kCreateBluetooth = "CREATE TABLE IF NOT EXISTS bluetooth_battery (\n"
                                         "    ts INTEGER, device TEXT, percent INTEGER, PRIMARY KEY (ts, device))";
constexpr const char* kInsertMinute = "INSERT OR REPLACE INTO minute VALUES (?,?,?,?,?,?,?,?,?,?)";
constexpr const char* kUpsertApp =
    "INSERT INTO app_hour (hour, app, name, bundle_path, cpu_seconds, memory_sum, samples, disk_written, net_in, "
    "net_out)\n"
    "VALUES (?,?,?,?,?,?,?,?,?,?)\n"
    "ON CONFLICT(hour, app) DO UPDATE SET cpu_seconds = cpu_seconds + excluded.cpu_seconds,\n"
    "  memory_sum = memory_sum + excluded.memory_sum, samples = samples + excluded.samples,\n"
    "  disk_written = disk_written + excluded.disk_written,\n"
    "  net_in = net_in + excluded.net_in, net_out = net_out + excluded.net_out";
constexpr const char* kInsertBluetooth = "INSERT OR REPLACE INTO bluetooth_battery VALUES (?,?,?)";

/// The figures of one snapshot that the history keeps, taken on the caller's thread so that the worker gets a
/// small copy.
struct Sample {
    struct App {
        std::string id;
        std::string name;
        std::optional<std::string> bundlePath;
        double cpu = 0;
        double memory = 0;
        double diskWriteRate = 0;
        double networkInRate = 0;
        double networkOutRate = 0;
    };

    double date = 0;
    std::optional<double> cpu;
    std::optional<double> memory;
    std::optional<double> gpu;
    std::optional<double> watts;
    std::optional<double> battery;
    double diskRead = 0;
    double diskWrite = 0;
    double netIn = 0;
    double netOut = 0;
    std::optional<double> appSeconds;
    std::vector<App> apps;
    std::vector<App> networkApps;
};

Sample::App appFigures(const AppUsage& u) {
    return {u.identity.id,   u.name,          u.bundlePath,    u.cpu, static_cast<double>(u.memory),
            u.diskWriteRate, u.networkInRate, u.networkOutRate};
}

Sample sampleOf(const LiveSnapshot& s, std::optional<double> appSeconds) {
    Sample x;
    x.date = secondsSince1970(s.date);
    if (s.cpu) x.cpu = s.cpu->user + s.cpu->system;
    if (s.memory) x.memory = static_cast<double>(s.memory->app + s.memory->wired + s.memory->compressed);
    if (s.gpu) x.gpu = s.gpu->device;
    if (s.systemWatts)
        x.watts = *s.systemWatts;
    else if (s.battery && s.battery->watts)
        x.watts = std::fabs(*s.battery->watts);
    if (s.battery) x.battery = static_cast<double>(s.battery->percent);
    x.diskRead = s.diskReadPerSecond;
    x.diskWrite = s.diskWritePerSecond;
    x.netIn = s.networkInPerSecond;
    x.netOut = s.networkOutPerSecond;
    if (appSeconds && (!s.apps.empty() || !s.networkApps.empty())) {
        x.appSeconds = appSeconds;
        x.apps.reserve(s.apps.size());
        for (const auto& u : s.apps)
            x.apps.push_back(appFigures(u));
        for (const auto& u : s.networkApps)
            if (u.networkInRate + u.networkOutRate > 0) x.networkApps.push_back(appFigures(u));
    }
    return x;
}

/// A running mean; none while nothing was added.
struct Average {
    double sum = 0;
    std::int64_t count = 0;

    void add(double v) {
        sum += v;
        ++count;
    }
    void add(const std::optional<double>& v) {
        if (v) add(*v);
    }
    std::optional<double> value() const {
        if (count == 0) return std::nullopt;
        return sum / static_cast<double>(count);
    }
};

struct MinuteBucket {
    std::int64_t start = 0;
    Average cpu, memory, gpu, watts, battery, diskRead, diskWrite, netIn, netOut;
};

struct AppBucket {
    std::string name;
    std::optional<std::string> bundlePath;
    double cpuSeconds = 0;
    double memorySum = 0;
    std::int64_t samples = 0;
    double diskWritten = 0;
    double networkIn = 0;
    double networkOut = 0;
};

struct AppHour {
    std::int64_t hour = 0;
    std::unordered_map<std::string, AppBucket> apps;
};

struct BluetoothReading {
    double date = 0;
    std::int64_t percent = 0;
};

/// Creates the missing folders of `folder`, each readable by its owner only. Existing folders keep their mode.
void createPrivateFolders(const fs::path& folder) {
    if (folder.empty() || fs::is_directory(folder)) return;
    if (folder.has_parent_path() && folder.parent_path() != folder) createPrivateFolders(folder.parent_path());
    std::error_code ec;
    if (fs::create_directory(folder, ec))
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    else if (ec)
        throw fs::filesystem_error("cannot create the history folder", folder, ec);
    else if (!fs::is_directory(folder))
        throw fs::filesystem_error("cannot create the history folder", folder,
                                   std::make_error_code(std::errc::not_a_directory));
}

} // namespace

// MARK: - State (used on the worker thread only, after construction)

struct HistoryStore::State {
    sqlite::Database db;
    std::optional<MinuteBucket> minute;
    std::optional<AppHour> appHour;
    double lastPrune = kDistantPast;
    double lastAppWrite = kDistantPast;
    std::map<std::string, BluetoothReading> lastBluetooth;
    // Prepared once and reused; declared after `db` so that they are finalised before it closes.
    sqlite::Statement insertMinute, upsertApp, insertBluetooth;

    explicit State(const std::optional<fs::path>& url);

    sqlite::Statement& prepared(sqlite::Statement& statement, const char* sql) {
        if (!statement) statement = sqlite::Statement(db, sql);
        return statement;
    }

    /// Runs `body` in one transaction: committed when it returns true, rolled back otherwise. When the
    /// transaction cannot begin, the body's statements run on their own.
    template <class Body> void transaction(Body&& body) {
        bool began = db.execute("BEGIN IMMEDIATE");
        bool ok = body();
        if (!began) return;
        if (!ok || !db.execute("COMMIT")) db.execute("ROLLBACK");
    }

    void record(const Sample& x);
    void recordBluetooth(const std::vector<std::pair<std::string, std::int64_t>>& levels, double date);
    void flush();
    void deleteAll();
    void prune(double now);
    void write(const MinuteBucket& bucket);
    void write(const AppHour& totals);
};

HistoryStore::State::State(const std::optional<fs::path>& url) {
    std::string path = ":memory:";
    if (url) {
        if (url->empty()) throw HistoryError(HistoryError::Kind::cannotOpen, "no folder for the history database");
        createPrivateFolders(url->parent_path());
        path = url->string();
    }
    auto fail = [&](HistoryError::Kind kind, const std::string& why) {
        throw HistoryError(kind, (url ? path + ": " : std::string()) + why);
    };

    db = sqlite::Database(path);
    if (!db.isOpen()) fail(HistoryError::Kind::cannotOpen, db.error());
    db.setBusyTimeout(kBusyTimeoutMilliseconds);
    if (db.isReadOnly()) fail(HistoryError::Kind::cannotOpen, "the database is read-only");

    // Read before anything is written: a file that is not a database, is damaged or is locked by another
    // process fails here and is left exactly as it was.
    {
        sqlite::Statement check(db, "PRAGMA integrity_check");
        if (!check) fail(HistoryError::Kind::cannotOpen, db.error());
        std::vector<std::string> problems;
        while (check.step())
            problems.push_back(check.columnText(0).value_or(""));
        if (check.failed()) fail(HistoryError::Kind::cannotOpen, db.error());
        if (problems.size() != 1 || problems.front() != "ok")
            fail(HistoryError::Kind::cannotOpen,
                 "the database fails its integrity check" + (problems.empty() ? "" : ": " + problems.front()));
    }

    if (url) {
        // Write-ahead logging: a process killed mid-write leaves the last committed rows intact.
        sqlite::Statement wal(db, "PRAGMA journal_mode=WAL");
        if (!wal || !wal.run()) fail(HistoryError::Kind::cannotOpen, db.error());
    }

    for (const char* sql : {kCreateMinute, kCreateAppHour, kCreateBluetooth})
        if (!db.execute(sql)) fail(HistoryError::Kind::query, db.error());
    // Tables made before the network columns existed gain them; on newer tables these fail, harmlessly.
    db.execute("ALTER TABLE app_hour ADD COLUMN net_in REAL DEFAULT 0");
    db.execute("ALTER TABLE app_hour ADD COLUMN net_out REAL DEFAULT 0");
}

void HistoryStore::State::record(const Sample& x) {
    const auto t = static_cast<std::int64_t>(x.date);
    const std::int64_t m = t / 60 * 60;
    if (minute && minute->start != m) {
        write(*minute);
        minute.reset();
    }
    if (!minute) {
        minute.emplace();
        minute->start = m;
    }
    minute->cpu.add(x.cpu);
    minute->memory.add(x.memory);
    minute->gpu.add(x.gpu);
    minute->watts.add(x.watts);
    minute->battery.add(x.battery);
    minute->diskRead.add(x.diskRead);
    minute->diskWrite.add(x.diskWrite);
    minute->netIn.add(x.netIn);
    minute->netOut.add(x.netOut);

    if (x.appSeconds) {
        const double seconds = *x.appSeconds;
        const std::int64_t h = m / 3600 * 3600;
        if (appHour && appHour->hour != h) {
            write(*appHour);
            appHour.reset();
        }
        if (!appHour) appHour = AppHour{h, {}};
        auto bucket = [&](const Sample::App& a) -> AppBucket& {
            auto it = appHour->apps.find(a.id);
            if (it == appHour->apps.end()) it = appHour->apps.emplace(a.id, AppBucket{a.name, a.bundlePath}).first;
            return it->second;
        };
        for (const auto& a : x.apps) {
            AppBucket& b = bucket(a);
            b.cpuSeconds += a.cpu * seconds;
            b.memorySum += a.memory;
            b.samples += 1;
            b.diskWritten += a.diskWriteRate * seconds;
        }
        for (const auto& a : x.networkApps) {
            AppBucket& b = bucket(a);
            b.networkIn += a.networkInRate * seconds;
            b.networkOut += a.networkOutRate * seconds;
        }
        if (x.date - lastAppWrite >= kAppWriteInterval) {
            write(*appHour);
            appHour->apps.clear();
            lastAppWrite = x.date;
        }
    }

    if (x.date - lastPrune > kPruneInterval) prune(x.date);
}

void HistoryStore::State::recordBluetooth(const std::vector<std::pair<std::string, std::int64_t>>& levels,
                                          double date) {
    for (const auto& [name, percent] : levels) {
        auto it = lastBluetooth.find(name);
        if (it != lastBluetooth.end() && it->second.percent == percent &&
            date - it->second.date < kBluetoothWriteInterval)
            continue;
        lastBluetooth[name] = {date, percent};
        auto& q = prepared(insertBluetooth, kInsertBluetooth);
        if (!q) continue;
        q.bind(1, static_cast<std::int64_t>(date)).bind(2, std::string_view(name)).bind(3, percent);
        q.run();
        q.reset();
    }
}

void HistoryStore::State::flush() {
    // The minute stays pending: the rest of it joins the same bucket, and the next write replaces the row
    // with the whole minute.
    if (minute) write(*minute);
    if (appHour) {
        write(*appHour);
        appHour.reset();
    }
}

void HistoryStore::State::deleteAll() {
    minute.reset();
    appHour.reset();
    lastBluetooth.clear();
    transaction([&] { return db.execute("DELETE FROM minute; DELETE FROM app_hour; DELETE FROM bluetooth_battery;"); });
}

void HistoryStore::State::prune(double now) {
    lastPrune = now;
    const std::int64_t cutoff = static_cast<std::int64_t>(now) - kKeepSeconds;
    transaction([&] {
        for (const char* sql : {"DELETE FROM minute WHERE ts < ?1", "DELETE FROM app_hour WHERE hour < ?1",
                                "DELETE FROM bluetooth_battery WHERE ts < ?1"}) {
            sqlite::Statement q(db, sql);
            if (q) q.bind(1, cutoff).run();
        }
        return true;
    });
}

void HistoryStore::State::write(const MinuteBucket& b) {
    auto& q = prepared(insertMinute, kInsertMinute);
    if (!q) return;
    q.bind(1, b.start);
    int index = 2;
    for (const Average* a :
         {&b.cpu, &b.memory, &b.gpu, &b.watts, &b.battery, &b.diskRead, &b.diskWrite, &b.netIn, &b.netOut}) {
        if (auto v = a->value())
            q.bind(index, *v);
        else
            q.bindNull(index);
        ++index;
    }
    q.run();
    q.reset();
}

void HistoryStore::State::write(const AppHour& totals) {
    if (totals.apps.empty()) return;
    // One transaction per batch: the batch lands whole, with one sync instead of one per app.
    transaction([&] {
        for (const auto& [id, b] : totals.apps) {
            auto& q = prepared(upsertApp, kUpsertApp);
            if (!q) continue;
            q.bind(1, totals.hour)
                .bind(2, std::string_view(id))
                .bind(3, std::string_view(b.name))
                .bind(4, b.bundlePath)
                .bind(5, b.cpuSeconds)
                .bind(6, b.memorySum)
                .bind(7, b.samples)
                .bind(8, b.diskWritten)
                .bind(9, b.networkIn)
                .bind(10, b.networkOut);
            q.run();
            q.reset();
        }
        return true;
    });
}

// MARK: - HistoryStore

fs::path HistoryStore::defaultURL() {
    auto base = XDGFolders::data();
    if (!base) return {};
    return base.path / "Tavrix" / "history.sqlite";
}

HistoryStore::HistoryStore(std::optional<fs::path> url)
    : state_(std::make_unique<State>(url)), worker_(std::make_unique<SerialWorker>()) {}

HistoryStore::~HistoryStore() {
    // What is pending reaches the database before the connection closes.
    worker_->post([this] {
        try {
            state_->flush();
        } catch (...) {
        }
    });
    worker_->stop();
}

std::unique_ptr<HistoryStore> HistoryStore::create(std::optional<fs::path> url) {
    try {
        return std::make_unique<HistoryStore>(std::move(url));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Tavrix: history is off for this run: %s\n", e.what());
    }
    return nullptr;
}

std::future<void> HistoryStore::record(const LiveSnapshot& snapshot, std::optional<double> appSeconds) {
    return worker_->submit([this, x = sampleOf(snapshot, appSeconds)] { state_->record(x); });
}

std::future<void> HistoryStore::recordBluetooth(const BluetoothSnapshot& snapshot, WallTime date) {
    std::vector<std::pair<std::string, std::int64_t>> levels;
    for (const auto& device : snapshot.connected)
        if (auto battery = device.lowestBattery()) levels.emplace_back(device.name, battery->percent);
    return worker_->submit(
        [this, levels = std::move(levels), d = secondsSince1970(date)] { state_->recordBluetooth(levels, d); });
}

std::future<void> HistoryStore::flush() {
    return worker_->submit([this] { state_->flush(); });
}

std::future<void> HistoryStore::deleteAll() {
    return worker_->submit([this] { state_->deleteAll(); });
}

std::future<void> HistoryStore::prune(WallTime now) {
    return worker_->submit([this, d = secondsSince1970(now)] { state_->prune(d); });
}

std::future<InsightsReport> HistoryStore::report(int days, WallTime now) {
    return worker_->submit([this, days, now] {
        state_->flush();
        return history::readInsightsReport(state_->db, days, now);
    });
}

void HistoryStore::report(int days, WallTime now, std::function<void(InsightsReport)> done) {
    worker_->post([this, days, now, done = std::move(done)] {
        state_->flush();
        done(history::readInsightsReport(state_->db, days, now));
    });
}

std::int64_t HistoryStore::chargeCount(const std::vector<std::int64_t>& levels) {
    if (levels.size() < 2) return 0;
    std::int64_t low = levels.front();
    std::int64_t high = 0;
    bool charging = false;
    std::int64_t count = 0;
    // Differences are taken in doubles: levels come from the file and need not be percentages.
    auto rise = [](std::int64_t from, std::int64_t to) { return static_cast<double>(to) - static_cast<double>(from); };
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const std::int64_t l = levels[i];
        if (!charging) {
            low = std::min(low, l);
            if (rise(low, l) >= 15) {
                ++count;
                charging = true;
                high = l;
            }
        } else {
            high = std::max(high, l);
            if (rise(l, high) >= 5) {
                charging = false;
                low = l;
            }
        }
    }
    return count;
}

} // namespace tavrix
