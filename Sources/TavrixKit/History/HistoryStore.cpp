#include "TavrixKit/History/HistoryStore.hpp"

#include "TavrixKit/History/SQLite.hpp"
#include "TavrixKit/Support/SafeFiles.hpp"
#include "TavrixKit/Support/XDGFolders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

constexpr double kAppWriteInterval = 300;
constexpr double kBluetoothWriteInterval = 3600;
constexpr double kPruneInterval = 3600;
constexpr std::int64_t kKeepSeconds = static_cast<std::int64_t>(HistoryStore::keepDays) * 86'400;
constexpr double kDistantPast = -std::numeric_limits<double>::infinity();
/// How often history that is off for a reason that may pass is opened again, in seconds of snapshot time.
constexpr double kReopenSeconds = 30;
/// How long a statement waits for a lock that another process holds.
constexpr int kBusyTimeoutMilliseconds = 1000;
/// Minutes kept for later when their writes fail; the oldest go first beyond that.
constexpr std::size_t kMaxUnwrittenMinutes = 60;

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
constexpr const char* kInsertMinute =
    "INSERT OR REPLACE INTO minute (ts, cpu, memory, gpu, watts, battery, disk_read, disk_write, net_in, net_out)\n"
    "VALUES (?,?,?,?,?,?,?,?,?,?)";
constexpr const char* kUpsertApp =
    "INSERT INTO app_hour (hour, app, name, bundle_path, cpu_seconds, memory_sum, samples, disk_written, net_in, "
    "net_out)\n"
    "VALUES (?,?,?,?,?,?,?,?,?,?)\n"
    "ON CONFLICT(hour, app) DO UPDATE SET cpu_seconds = cpu_seconds + excluded.cpu_seconds,\n"
    "  memory_sum = memory_sum + excluded.memory_sum, samples = samples + excluded.samples,\n"
    "  disk_written = disk_written + excluded.disk_written,\n"
    "  net_in = net_in + excluded.net_in, net_out = net_out + excluded.net_out";
constexpr const char* kInsertBluetooth =
    "INSERT OR REPLACE INTO bluetooth_battery (ts, device, percent) VALUES (?,?,?)";

/// What a table must have for the store to write it: these columns, with `key` as its primary key.
struct TableShape {
    const char* name;
    const char* create;
    std::vector<const char*> columns;
    std::vector<const char*> key;
    /// Columns added after the first version: a table without them gains them.
    std::vector<const char*> added;
};

const std::vector<TableShape>& tableShapes() {
    static const std::vector<TableShape> shapes = {
        {"minute",
         kCreateMinute,
         {"ts", "cpu", "memory", "gpu", "watts", "battery", "disk_read", "disk_write", "net_in", "net_out"},
         {"ts"},
         {}},
        {"app_hour",
         kCreateAppHour,
         {"hour", "app", "name", "bundle_path", "cpu_seconds", "memory_sum", "samples", "disk_written"},
         {"hour", "app"},
         {"net_in", "net_out"}},
        {"bluetooth_battery", kCreateBluetooth, {"ts", "device", "percent"}, {"ts", "device"}, {}},
    };
    return shapes;
}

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

fs::path withSuffix(const fs::path& path, const char* suffix) {
    return fs::path(path.string() + suffix);
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

/// The history database as one of our files: any size, starting with SQLite's header.
const OwnFileKind& historyFileKind() {
    static constexpr std::string_view header{"SQLite format 3\0", 16};
    static const OwnFileKind kind{std::numeric_limits<std::size_t>::max(),
                                  [](std::string_view text) { return text == header; }, 0600, header.size()};
    return kind;
}

std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(SystemClock::shared().now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

/// How an attempt to open the database ended.
struct Opening {
    enum class Outcome {
        ready,
        busy,    ///< locked by another connection: worth one more try
        unfit,   ///< not a database, damaged or with tables of another shape: to be kept aside
        failure, ///< anything else: history is off
    };
    Outcome outcome = Outcome::ready;
    std::string why;
};

Opening failedWith(const sqlite::Database& db, const std::string& what = {}) {
    std::string why = what.empty() ? db.error() : what + ": " + db.error();
    switch (db.failure()) {
    case sqlite::Failure::busy:
        return {Opening::Outcome::busy, why};
    case sqlite::Failure::notADatabase:
    case sqlite::Failure::damaged:
        return {Opening::Outcome::unfit, why};
    default:
        return {Opening::Outcome::failure, why};
    }
}

/// Whether the table `shape` names can take the store's rows; what does not fit is said in `why`. A missing
/// table fits (it is created); `missingAdded` tells the added columns the table lacks.
Opening checkShape(const sqlite::Database& db, const TableShape& shape, std::vector<const char*>& missingAdded) {
    {
        sqlite::Statement q(db, "SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
        if (!q) return failedWith(db);
        q.bind(1, std::string_view(shape.name));
        std::optional<std::string> type;
        while (q.step())
            type = q.columnText(0).value_or("");
        if (q.failed()) return failedWith(db);
        if (!type) return {};
        if (*type != "table")
            return {Opening::Outcome::unfit, std::string(shape.name) + " is a " + *type + ", not a table"};
    }
    struct Column {
        std::int64_t key = 0;
        bool required = false;
    };
    std::map<std::string, Column> columns;
    sqlite::Statement q(db, "SELECT lower(name), pk, \"notnull\" AND dflt_value IS NULL FROM pragma_table_info(?1)");
    if (!q) return failedWith(db);
    q.bind(1, std::string_view(shape.name));
    while (q.step())
        columns[q.columnText(0).value_or("")] = {q.columnInt(1), q.columnInt(2) != 0};
    if (q.failed()) return failedWith(db);

    auto unfit = [&](const std::string& what) {
        return Opening{Opening::Outcome::unfit, std::string("table ") + shape.name + " " + what};
    };
    std::vector<std::string> key;
    for (const char* name : shape.columns)
        if (!columns.count(name)) return unfit(std::string("has no column ") + name);
    for (const char* name : shape.added)
        if (!columns.count(name)) missingAdded.push_back(name);
    std::map<std::int64_t, std::string> keyColumns;
    for (const auto& entry : columns) {
        const std::string& name = entry.first;
        const auto& c = entry.second;
        if (c.key > 0) keyColumns[c.key] = name;
        const bool ours = std::find_if(shape.columns.begin(), shape.columns.end(),
                                       [&](const char* n) { return name == n; }) != shape.columns.end() ||
                          std::find_if(shape.added.begin(), shape.added.end(),
                                       [&](const char* n) { return name == n; }) != shape.added.end();
        if (!ours && c.required && c.key == 0) return unfit("requires a value in column " + name);
    }
    for (const auto& [order, name] : keyColumns)
        key.push_back(name);
    if (!std::equal(key.begin(), key.end(), shape.key.begin(), shape.key.end()))
        return unfit("has another primary key");
    return {};
}

} // namespace

// Status

struct HistoryStore::StatusBox {
    mutable std::mutex mutex;
    HistoryStatus current;
};

// State (used on the worker thread only, after construction)

struct HistoryStore::State {
    std::optional<fs::path> url;
    StatusBox& statusBox;
    std::function<void(const HistoryStatus&)> statusHandler;

    sqlite::Database db;
    bool ready = false; ///< open; false while opening and when history is off
    std::optional<MinuteBucket> minute;
    std::deque<MinuteBucket> unwrittenMinutes; ///< finished minutes whose write failed, oldest first
    std::optional<AppHour> appHour;
    std::deque<AppHour> unwrittenHours; ///< earlier hours' totals whose write failed, oldest first
    double lastPrune = kDistantPast;
    double lastAppWrite = kDistantPast;
    std::map<std::string, BluetoothReading> lastBluetooth;
    bool writesFailing = false;
    std::string lastError;   ///< why the last write failed
    std::string asideNotice; ///< a damaged file kept aside at opening, told while recording
    bool mayRetry = false;   ///< off for a reason that may pass (a full disk, a lock, a folder not yet writable)
    double lastReopen = kDistantPast; ///< the snapshot date of the last try to open again
    std::string offWhy;               ///< why history is off, as last logged
    // Prepared once and reused; declared after `db` so that they are finalised before it closes.
    sqlite::Statement insertMinute, upsertApp, insertBluetooth;

    State(std::optional<fs::path> url, StatusBox& box) : url(std::move(url)), statusBox(box) {}

    void setStatus(HistoryStatus status) {
        {
            std::lock_guard lock(statusBox.mutex);
            if (statusBox.current == status) return;
            statusBox.current = status;
        }
        if (statusHandler) statusHandler(status);
    }

    sqlite::Statement& prepared(sqlite::Statement& statement, const char* sql) {
        if (!statement) statement = sqlite::Statement(db, sql);
        return statement;
    }

    /// Runs `body` in one transaction: committed when it returns true, rolled back otherwise. False, with the
    /// reason in `lastError`, when anything fails: then nothing of the body stays in the database.
    template <class Body> bool transaction(Body&& body) {
        if (!db.execute("BEGIN IMMEDIATE")) {
            lastError = db.error();
            return false;
        }
        if (body() && db.execute("COMMIT")) return true;
        lastError = db.error();
        db.execute("ROLLBACK");
        return false;
    }

    void open();
    void openDatabase();
    Opening attemptOpen(const fs::path& path);
    bool keepAside(const fs::path& path, const std::string& why);
    void turnOff(const std::string& why, bool retry = false);
    /// What a report reads: the store's connection, or while history is off, the file opened only to read, so that
    /// the days it holds still show (never through a link we would refuse, never what is not a regular file).
    const sqlite::Database& reportSource();
    sqlite::Database readOnly; ///< open only while a report of an off store reads it
    void reopenIfDue(double date);

    void record(const Sample& x);
    void recordBluetooth(const std::vector<std::pair<std::string, std::int64_t>>& levels, double date);
    void flush();
    void deleteAll();
    void prune(double now);
    bool writeBacklog();
    bool write(const std::deque<MinuteBucket>& buckets);
    bool write(const MinuteBucket& bucket);
    bool write(const AppHour& totals);
    void wrote();
    void writeFailed();
};

// Opening

void HistoryStore::State::open() {
    try {
        openDatabase();
    } catch (const std::exception& e) {
        turnOff(e.what());
    }
}

void HistoryStore::State::openDatabase() {
    if (!url) {
        db = sqlite::Database(":memory:");
        if (!db.isOpen()) return turnOff(db.error());
        for (const auto& shape : tableShapes())
            if (!db.execute(shape.create)) return turnOff(db.error());
        ready = true;
        return setStatus({HistoryStatus::State::recording, {}});
    }
    if (url->empty()) return turnOff("no folder for the history database");
    const fs::path& path = *url;
    bool retried = false, keptAside = false;
    for (;;) {
        Opening attempt = attemptOpen(path);
        switch (attempt.outcome) {
        case Opening::Outcome::ready:
            ready = true;
            return setStatus({HistoryStatus::State::recording, asideNotice});
        case Opening::Outcome::busy:
            db = sqlite::Database();
            if (retried) return turnOff(path.string() + ": " + attempt.why, true);
            retried = true;
            continue;
        case Opening::Outcome::unfit:
            db = sqlite::Database();
            // A fresh file that does not fit either is not something a second try mends.
            if (keptAside) return turnOff(path.string() + ": " + attempt.why);
            if (!keepAside(path, attempt.why)) return;
            keptAside = true;
            continue;
        case Opening::Outcome::failure:
            db = sqlite::Database();
            return turnOff(path.string() + ": " + attempt.why, true);
        }
    }
}

Opening HistoryStore::State::attemptOpen(const fs::path& path) {
    using Outcome = Opening::Outcome;
    auto systemFailure = [](const std::string& what) {
        return Opening{Outcome::failure, what + ": " + std::strerror(errno)};
    };
    const fs::path folder = path.parent_path();
    if (int error = makeOwnFolder(FileCalls::system(), folder))
        return {Outcome::failure, "the history folder cannot be used: " + std::string(std::strerror(error))};
    // The folder and the files are the user's alone, even where the folder was made by someone else.
    if (!folder.empty()) tightenOwn(folder, true);
    if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) return systemFailure("the folder cannot be written");

    // A link is followed only into a history of this user's; nothing is created through one, and SQLite's
    // companions of the file it ends at must not be links either (SQLite would write its log through them).
    if (isSymbolicLink(path)) {
        auto linked = checkLinkedFile(FileCalls::system(), path, historyFileKind());
        if (linked.refusal != LinkRefusal::none)
            return {Outcome::failure, linkRefusalText(linked.refusal, linked.error) + ", so it is left as it is"};
    }
    std::error_code unresolved;
    for (const fs::path& base : {path, fs::weakly_canonical(path, unresolved)})
        for (const char* companion : kCompanions)
            if (!base.empty() && isSymbolicLink(withSuffix(base, companion)))
                return {Outcome::failure, withSuffix(base, companion).filename().string() +
                                              " is a link, so the history is left as it is"};

    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return {Outcome::failure, "not a regular file"};
        tightenOwn(path, false);
        for (const char* companion : kCompanions)
            tightenOwn(withSuffix(path, companion), false);
        if (access(path.c_str(), W_OK) != 0) return systemFailure("the database cannot be written");
    } else if (errno == ENOENT) {
        // Made here so that it is private from its first byte; SQLite gives its companions the same mode.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) return systemFailure("cannot create the database");
        if (fd >= 0) ::close(fd);
    } else {
        return systemFailure("cannot look at the database");
    }

    db = sqlite::Database(path.string());
    if (!db.isOpen()) return failedWith(db);
    db.setBusyTimeout(kBusyTimeoutMilliseconds);
    if (db.isReadOnly()) return {Outcome::failure, "the database is read-only"};

    // Read before anything is written: a file that is not a database or is damaged fails here.
    {
        sqlite::Statement check(db, "PRAGMA quick_check");
        if (!check) return failedWith(db);
        std::vector<std::string> problems;
        while (check.step())
            problems.push_back(check.columnText(0).value_or(""));
        if (check.failed()) return failedWith(db);
        if (problems.size() != 1 || problems.front() != "ok")
            return {Outcome::unfit, "the database fails its check" + (problems.empty() ? "" : ": " + problems.front())};
    }
    // Through a link, only a history of ours is written into: a database of the user's that holds other tables, or
    // none of ours, would gain our tables and a write-ahead log.
    if (isSymbolicLink(path)) {
        sqlite::Statement tables(
            db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        if (!tables) return failedWith(db);
        bool ours = false, others = false;
        while (tables.step()) {
            const auto name = tables.columnText(0).value_or("");
            const bool known = std::any_of(tableShapes().begin(), tableShapes().end(),
                                           [&](const TableShape& shape) { return name == shape.name; });
            (known ? ours : others) = true;
        }
        if (tables.failed()) return failedWith(db);
        if (!ours || others)
            return {Outcome::failure, linkRefusalText(LinkRefusal::notUnderstood) + ", so it is left as it is"};
    }
    std::vector<std::pair<const TableShape*, std::vector<const char*>>> upgrades;
    for (const auto& shape : tableShapes()) {
        std::vector<const char*> missing;
        if (Opening fit = checkShape(db, shape, missing); fit.outcome != Outcome::ready) return fit;
        if (!missing.empty()) upgrades.emplace_back(&shape, std::move(missing));
    }

    // Write-ahead logging: a process killed mid-write leaves the last committed rows intact.
    {
        sqlite::Statement wal(db, "PRAGMA journal_mode=WAL");
        if (!wal || !wal.step()) return failedWith(db, "cannot use write-ahead logging");
        if (wal.columnText(0) != "wal") return {Outcome::failure, "cannot use write-ahead logging"};
    }
    for (const auto& shape : tableShapes())
        if (!db.execute(shape.create)) return failedWith(db);
    // Tables made before the network columns existed gain them.
    for (const auto& [shape, columns] : upgrades)
        for (const char* column : columns) {
            const std::string sql =
                std::string("ALTER TABLE ") + shape->name + " ADD COLUMN " + column + " REAL DEFAULT 0";
            if (!db.execute(sql.c_str())) return failedWith(db);
        }
    return {};
}

bool HistoryStore::State::keepAside(const fs::path& path, const std::string& why) {
    if (isSymbolicLink(path)) {
        turnOff(path.string() + ": " + why + "; it links to a file kept elsewhere, so it is left as it is");
        return false;
    }
    const std::string base = path.string() + ".damaged-" + utcStamp();
    auto taken = [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(p, ec));
    };
    fs::path aside = base;
    for (int n = 2; taken(aside) || taken(withSuffix(aside, "-wal")); ++n)
        aside = base + "-" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        turnOff(path.string() + ": " + why + "; cannot keep it aside: " + std::strerror(errno));
        return false;
    }
    // The companions belong to the old file: left in place, SQLite would read them into the fresh one.
    for (const char* companion : kCompanions) {
        const fs::path from = withSuffix(path, companion);
        if (taken(from) && std::rename(from.c_str(), withSuffix(aside, companion).c_str()) != 0) {
            turnOff(from.string() + ": cannot keep it aside: " + std::strerror(errno));
            return false;
        }
    }
    std::fprintf(stderr, "Tavrix: the history could not be read (%s: %s); kept as %s, a new history begins\n",
                 path.c_str(), why.c_str(), aside.c_str());
    asideNotice = "The history could not be read (" + why + "). The file was kept as " + aside.filename().string() +
                  " and a new history begins.";
    return true;
}

void HistoryStore::State::turnOff(const std::string& why, bool retry) {
    db = sqlite::Database();
    ready = false;
    mayRetry = retry;
    // Told once for each new reason, not at every try.
    if (why != offWhy)
        std::fprintf(stderr, "Tavrix: history is off %s: %s\n", retry ? "for now" : "for this run", why.c_str());
    offWhy = why;
    setStatus({HistoryStatus::State::off, retry ? "History is off for now: " + why + ". It is tried again every " +
                                                      std::to_string(static_cast<int>(kReopenSeconds)) + " seconds."
                                                : "History is off for this run: " + why + "."});
}

const sqlite::Database& HistoryStore::State::reportSource() {
    readOnly = sqlite::Database();
    if (ready || !url || url->empty()) return db;
    const fs::path& path = *url;
    if (isSymbolicLink(path) &&
        checkLinkedFile(FileCalls::system(), path, historyFileKind()).refusal != LinkRefusal::none)
        return db;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return db;
    readOnly = sqlite::Database(path.string(), sqlite::Database::ReadOnly{});
    return readOnly.isOpen() ? readOnly : db;
}

void HistoryStore::State::reopenIfDue(double date) {
    if (ready || !mayRetry) return;
    // The first snapshot after the failed opening starts the count; a clock set back tries at once.
    if (lastReopen == kDistantPast) {
        lastReopen = date;
        return;
    }
    if (date >= lastReopen && date < lastReopen + kReopenSeconds) return;
    lastReopen = date;
    const std::string was = offWhy;
    try {
        openDatabase();
    } catch (const std::exception& e) {
        turnOff(e.what());
    }
    if (!ready) return;
    offWhy.clear();
    std::fprintf(stderr, "Tavrix: history is recorded again: %s\n", url ? url->c_str() : "");
    setStatus({HistoryStatus::State::recording,
               "History is recorded again. It was off for a while (" + was + "), so those minutes are missing."});
}

// Recording

void HistoryStore::State::record(const Sample& x) {
    reopenIfDue(x.date);
    if (!ready) return;
    const auto t = static_cast<std::int64_t>(x.date);
    const std::int64_t m = t / 60 * 60;
    // One failed write per snapshot is enough: each can wait a whole busy timeout.
    bool failed = false;
    if (minute && minute->start != m) {
        unwrittenMinutes.push_back(*minute);
        minute.reset();
        while (unwrittenMinutes.size() > kMaxUnwrittenMinutes)
            unwrittenMinutes.pop_front();
        if (writeBacklog())
            wrote();
        else
            failed = true;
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
            if (!appHour->apps.empty()) unwrittenHours.push_back(std::move(*appHour));
            appHour.reset();
            // An hour of pending rows at most: totals of hours before the last are given up.
            while (!unwrittenHours.empty() && unwrittenHours.front().hour < h - 3600)
                unwrittenHours.pop_front();
            if (!failed) {
                if (writeBacklog())
                    wrote();
                else
                    failed = true;
            }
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
            lastAppWrite = x.date;
            // Totals whose write fails stay and keep adding up; the next write takes them whole.
            if (!failed) {
                if (writeBacklog() && write(*appHour)) {
                    appHour->apps.clear();
                    wrote();
                } else {
                    failed = true;
                }
            }
        }
    }
    if (failed) writeFailed();

    if (x.date - lastPrune > kPruneInterval && !failed) prune(x.date);
}

void HistoryStore::State::recordBluetooth(const std::vector<std::pair<std::string, std::int64_t>>& levels,
                                          double date) {
    if (!ready) return;
    bool wroteAny = false;
    for (const auto& [name, percent] : levels) {
        auto it = lastBluetooth.find(name);
        if (it != lastBluetooth.end() && it->second.percent == percent &&
            date - it->second.date < kBluetoothWriteInterval)
            continue;
        auto& q = prepared(insertBluetooth, kInsertBluetooth);
        bool ok = false;
        if (q) {
            q.bind(1, static_cast<std::int64_t>(date)).bind(2, std::string_view(name)).bind(3, percent);
            ok = q.run();
            q.reset();
        }
        if (!ok) {
            // Not remembered as written, so the next reading tries again.
            lastError = db.error();
            return writeFailed();
        }
        lastBluetooth[name] = {date, percent};
        wroteAny = true;
    }
    if (wroteAny) wrote();
}

void HistoryStore::State::flush() {
    if (!ready) return;
    // The minute stays pending: the rest of it joins the same bucket, and the next write replaces the row
    // with the whole minute.
    if (!writeBacklog() || (minute && !write(*minute))) return writeFailed();
    if (appHour) {
        if (!write(*appHour)) return writeFailed();
        appHour.reset();
    }
    wrote();
}

void HistoryStore::State::deleteAll() {
    minute.reset();
    appHour.reset();
    unwrittenMinutes.clear();
    unwrittenHours.clear();
    lastBluetooth.clear();
    if (!ready) return;
    if (transaction(
            [&] { return db.execute("DELETE FROM minute; DELETE FROM app_hour; DELETE FROM bluetooth_battery;"); }))
        wrote();
    else
        writeFailed();
}

void HistoryStore::State::prune(double now) {
    if (!ready) return;
    lastPrune = now;
    const std::int64_t cutoff = static_cast<std::int64_t>(now) - kKeepSeconds;
    const bool ok = transaction([&] {
        for (const char* sql : {"DELETE FROM minute WHERE ts < ?1", "DELETE FROM app_hour WHERE hour < ?1",
                                "DELETE FROM bluetooth_battery WHERE ts < ?1"}) {
            sqlite::Statement q(db, sql);
            if (!q || !q.bind(1, cutoff).run()) return false;
        }
        return true;
    });
    // Old rows are only late to go: the next pruning, an hour on, takes them.
    if (ok)
        wrote();
    else
        writeFailed();
}

bool HistoryStore::State::writeBacklog() {
    if (!unwrittenMinutes.empty()) {
        if (!write(unwrittenMinutes)) return false;
        unwrittenMinutes.clear();
    }
    while (!unwrittenHours.empty()) {
        if (!write(unwrittenHours.front())) return false;
        unwrittenHours.pop_front();
    }
    return true;
}

bool HistoryStore::State::write(const std::deque<MinuteBucket>& buckets) {
    if (buckets.size() == 1) return write(buckets.front());
    return transaction([&] {
        for (const auto& b : buckets)
            if (!write(b)) return false;
        return true;
    });
}

bool HistoryStore::State::write(const MinuteBucket& b) {
    auto& q = prepared(insertMinute, kInsertMinute);
    if (!q) {
        lastError = db.error();
        return false;
    }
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
    const bool ok = q.run();
    if (!ok) lastError = db.error();
    q.reset();
    return ok;
}

bool HistoryStore::State::write(const AppHour& totals) {
    if (totals.apps.empty()) return true;
    // One transaction per batch: the batch lands whole or not at all (upserts add, so half a batch could not
    // be tried again), with one sync instead of one per app.
    return transaction([&] {
        auto& q = prepared(upsertApp, kUpsertApp);
        if (!q) return false;
        for (const auto& [id, b] : totals.apps) {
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
            const bool ok = q.run();
            q.reset();
            if (!ok) return false;
        }
        return true;
    });
}

/// A write went through: once nothing is left over, the failure is over.
void HistoryStore::State::wrote() {
    if (!writesFailing || !unwrittenMinutes.empty() || !unwrittenHours.empty()) return;
    writesFailing = false;
    std::fprintf(stderr, "Tavrix: the history is written again\n");
    setStatus({HistoryStatus::State::recording, asideNotice});
}

/// A write failed; said once until writes go through again.
void HistoryStore::State::writeFailed() {
    if (!writesFailing) {
        writesFailing = true;
        std::fprintf(stderr, "Tavrix: cannot write the history (%s); it is kept and tried again with the next write\n",
                     lastError.c_str());
    }
    setStatus({HistoryStatus::State::failing, "The history cannot be written (" + lastError +
                                                  "). The last hour is kept and written as soon as it can be."});
}

// HistoryStore

fs::path HistoryStore::defaultURL() {
    auto base = XDGFolders::data();
    if (!base) return {};
    return base.path / "Tavrix" / "history.sqlite";
}

HistoryStore::HistoryStore(std::optional<fs::path> url)
    : status_(std::make_unique<StatusBox>()), state_(std::make_unique<State>(std::move(url), *status_)),
      worker_(std::make_unique<SerialWorker>("history")) {
    worker_->post([this] { state_->open(); });
}

HistoryStore::~HistoryStore() {
    // What is pending reaches the database before the connection closes.
    worker_->post([this] { state_->flush(); });
    worker_->stop();
}

std::unique_ptr<HistoryStore> HistoryStore::create(std::optional<fs::path> url) {
    return std::make_unique<HistoryStore>(std::move(url));
}

HistoryStatus HistoryStore::status() const {
    std::lock_guard lock(status_->mutex);
    return status_->current;
}

void HistoryStore::onStatusChange(std::function<void(const HistoryStatus&)> handler) {
    worker_->post([this, handler = std::move(handler)]() mutable {
        state_->statusHandler = std::move(handler);
        if (state_->statusHandler) state_->statusHandler(status());
    });
}

std::uintmax_t HistoryStore::fileSize(const fs::path& url) {
    std::uintmax_t total = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const auto size = fs::file_size(withSuffix(url, suffix), ec);
        if (!ec) total += size;
    }
    return total;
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
        auto report = history::readInsightsReport(state_->reportSource(), days, now);
        state_->readOnly = sqlite::Database();
        return report;
    });
}

void HistoryStore::report(int days, WallTime now, std::function<void(InsightsReport)> done) {
    worker_->post([this, days, now, done = std::move(done)] {
        state_->flush();
        auto report = history::readInsightsReport(state_->reportSource(), days, now);
        state_->readOnly = sqlite::Database();
        done(std::move(report));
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
