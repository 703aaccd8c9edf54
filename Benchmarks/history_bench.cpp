// The history store's cost per recorded snapshot, and the cost of the 30-day Insights report.

#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/History/SQLite.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tavrix;

namespace {

// Divides evenly, 1,748,858,400 / 3600 = 485,794, so steps of 60 s and 3600 s from here land on
// whole minutes and hours.
constexpr std::int64_t kStart = 1'748'858'400; // a UTC hour

/// A database file in a fresh temporary folder, removed afterwards.
class TempDatabase {
public:
    TempDatabase() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-history-bench-XXXXXX").string();
        // mkdtemp replaces the X characters inside the string's own buffer, so pattern holds the
        // real folder name afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
    }
    ~TempDatabase() {
        // The overload taking an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path path() const { return folder_ / "history.sqlite"; }

private:
    std::filesystem::path folder_;
};

std::string appId(int i) {
    return "/usr/share/applications/org.example.App" + std::to_string(i) + ".desktop";
}

// Leaves the date unset; the caller fills it in before each record.
LiveSnapshot snapshotWith30Apps() {
    LiveSnapshot s;
    s.cpu = CPUSnapshot{};
    s.cpu->user = 0.2;
    s.cpu->system = 0.05;
    s.memory = MemorySnapshot{};
    s.memory->app = 6'000'000'000;
    s.memory->wired = 2'000'000'000;
    s.gpu = GPUSnapshot{};
    s.battery = BatterySnapshot{};
    s.battery->percent = 70;
    s.systemWatts = 9.5;
    s.diskWritePerSecond = 1e6;
    s.networkInPerSecond = 5e5;
    for (int i = 0; i < 30; ++i) {
        AppUsage app({AppIdentity::Kind::app, appId(i)}, "App " + std::to_string(i), appId(i), 0.01 * i,
                     50'000'000u + 1'000'000u * static_cast<unsigned>(i), 3);
        app.diskWriteRate = 1000.0 * i;
        if (i < 15) {
            app.networkInRate = 2000.0 * i;
            app.networkOutRate = 100.0 * i;
            // The copy has to come after the rates are set and before the move below empties app.
            // Apps 0 to 14 end up in both lists.
            s.networkApps.push_back(app);
        }
        s.apps.push_back(std::move(app));
    }
    return s;
}

/// One snapshot with 30 apps every 5 s: a minute row every 12 snapshots, app totals every 60, a new hour every
/// 720 and a pruning pass hourly, all on the store's thread, so the whole process's CPU time is counted.
void BM_HistoryRecord(benchmark::State& state) {
    // Declared before the store, so the store is closed before the folder is deleted.
    TempDatabase db;
    HistoryStore store(db.path());
    LiveSnapshot s = snapshotWith30Apps();
    std::int64_t t = kStart;
    for (auto _ : state) {
        s.date = wallTimeFromSeconds1970(static_cast<double>(t));
        // Waiting on the future puts the store's work inside the iteration; without it the loop
        // would time little more than queueing and build up a backlog.
        store.record(s, 5.0).get();
        t += 5;
    }
    // For example, 1440 iterations of 5 s are 7200 s, shown as 2.
    state.counters["virtualHours"] = static_cast<double>(t - kStart) / 3600.0;
}
BENCHMARK(BM_HistoryRecord)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

/// 30 days of minutes, 40 apps in every hour and 5 Bluetooth devices read every hour.
void fillThirtyDays(const std::filesystem::path& path, std::int64_t end) {
    { HistoryStore store(path); } // the tables
    sqlite::Database db(path.string());
    // One transaction holds all 75,600 rows (43,200 minutes, 28,800 app hours, 3,600 battery
    // readings), which spares a commit for each insert.
    db.execute("BEGIN");
    const std::int64_t begin = end - 30 * 86'400;
    {
        sqlite::Statement q(db, "INSERT INTO minute VALUES (?,?,?,?,?,?,?,?,?,?)");
        for (std::int64_t ts = begin; ts < end; ts += 60) {
            // Position within the UTC day, from 0 at midnight to just under 1. At noon it is 0.5,
            // which makes column 2 equal 0.1 + 0.25 = 0.35.
            const double phase = static_cast<double>((ts / 60) % 1440) / 1440.0;
            q.bind(1, ts).bind(2, 0.1 + 0.5 * phase).bind(3, 8e9 + 1e9 * phase).bind(4, 0.1 * phase);
            // Every seventh hour leaves column 5 null, so the report also meets gaps. As 24 is not
            // a multiple of 7, the gap falls at a different time each day.
            if ((ts / 3600) % 7 == 0)
                q.bindNull(5);
            else
                q.bind(5, 5.0 + 10 * phase);
            q.bind(6, 80.0).bind(7, 1e5).bind(8, 2e6 * phase).bind(9, 3e5).bind(10, 4e4);
            q.run();
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            q.reset();
        }
    }
    {
        sqlite::Statement q(db, "INSERT INTO app_hour VALUES (?,?,?,?,?,?,?,?,?,?)");
        for (std::int64_t hour = begin; hour < end; hour += 3600)
            for (int i = 0; i < 40; ++i) {
                q.bind(1, hour)
                    .bind(2, std::string_view(appId(i)))
                    .bind(3, std::string_view("App " + std::to_string(i)));
                q.bind(4, std::optional<std::string>(appId(i)));
                q.bind(5, 10.0 * i).bind(6, 1e8 * 60).bind(7, std::int64_t{60}).bind(8, 1e6 * i);
                // Apps whose number is a multiple of 3 get zero in both columns, 14 of the 40; the
                // others grow with i.
                q.bind(9, i % 3 ? 1e5 * i : 0.0).bind(10, i % 3 ? 1e4 * i : 0.0);
                q.run();
                q.reset();
            }
    }
    {
        sqlite::Statement q(db, "INSERT INTO bluetooth_battery VALUES (?,?,?)");
        for (std::int64_t ts = begin; ts < end; ts += 3600)
            for (int d = 0; d < 5; ++d) {
                // Levels stay between 11 and 100. Device 0 loses a point an hour, reaches 11 after
                // 89 hours and jumps back to 100; device 4 loses five an hour and is back at 100
                // every 18 hours.
                const std::int64_t level = 100 - ((ts - begin) / 3600 * (d + 1)) % 90;
                q.bind(1, ts).bind(2, std::string_view("Device " + std::to_string(d))).bind(3, level);
                q.run();
                q.reset();
            }
    }
    db.execute("COMMIT");
}

void BM_InsightsReport30(benchmark::State& state) {
    // A fixed zone keeps local-time results independent of the machine's setting. It applies to
    // the whole process, and tzset makes the C library take it up.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    TempDatabase db;
    // The fill stops short of its end time, so the last minute row lies 60 s before now and the
    // rows begin exactly at kStart.
    const std::int64_t now = kStart + 30 * 86'400;
    fillThirtyDays(db.path(), now);
    HistoryStore store(db.path());
    std::size_t apps = 0;
    for (auto _ : state) {
        auto report = store.report(30, wallTimeFromSeconds1970(static_cast<double>(now))).get();
        apps = report.apps.size();
        benchmark::DoNotOptimize(report);
    }
    // Guards the measurement: a report that found no data would be quick and look like a good
    // result. Of the 40 apps stored, 10 are expected back.
    if (apps != 10) state.SkipWithError("the report lost its apps");
}
BENCHMARK(BM_InsightsReport30)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
