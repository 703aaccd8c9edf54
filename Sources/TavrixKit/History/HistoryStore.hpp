#pragma once

#include "TavrixKit/Readers/BluetoothReader.hpp"
#include "TavrixKit/Support/Clock.hpp"
#include "TavrixKit/History/InsightsReport.hpp"
#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "TavrixKit/Support/SerialWorker.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrix {

/// Why the history database could not be opened or set up.
class HistoryError : public std::runtime_error {
public:
    enum class Kind {
        query,      ///< a statement failed; the message is SQLite's
        cannotOpen, ///< the database could not be opened (not a database, damaged, locked, read-only...)
    };

    HistoryError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

/// The local record of the machine's activity: one row of system figures per minute, per-app totals per hour
/// and Bluetooth battery levels, kept for 30 days in one SQLite database.
///
/// The store owns one worker thread and runs its operations there one at a time, in the order they were
/// asked for; callers get a future (or a callback) and never wait unless they want to. Snapshots are summed
/// in memory and written as one row per minute, app totals every 5 minutes and at each hour's change. What is
/// pending is written when the store is destroyed.
class HistoryStore {
public:
    /// Days of history kept.
    static constexpr int keepDays = 30;

    /// "Tavrix/history.sqlite" in the user's data folder (`XDGFolders::data()`). Empty when there is none.
    static std::filesystem::path defaultURL();

    /// Opens or creates the database and its tables at `url` (its folder is created, user-only, when missing);
    /// without a location the database lives in memory and vanishes with the store. Throws
    /// `std::filesystem::filesystem_error` when the folder cannot be created and `HistoryError` when the
    /// database cannot be opened, is not a database, fails its integrity check, is locked by another process,
    /// is read-only or its tables cannot be created. A file that fails is left as it was.
    explicit HistoryStore(std::optional<std::filesystem::path> url = std::nullopt);
    ~HistoryStore();

    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    /// Opens the store, or, when that fails, writes the reason once to standard error and gives nothing:
    /// history is then off for this run.
    static std::unique_ptr<HistoryStore> create(std::optional<std::filesystem::path> url);

    /// Adds a snapshot to the pending minute and, when `appSeconds` (the seconds its app figures stand for)
    /// is given, to the pending app totals.
    std::future<void> record(const LiveSnapshot& snapshot, std::optional<double> appSeconds);
    /// Writes the lowest battery level of each connected device when it changed or an hour has passed.
    std::future<void> recordBluetooth(const BluetoothSnapshot& snapshot, WallTime date);
    /// Writes the pending minute (which stays pending, so the rest of the minute still joins it) and the
    /// pending app totals.
    std::future<void> flush();
    /// Empties the three tables and forgets everything pending.
    std::future<void> deleteAll();
    /// Deletes the rows more than 30 days older than `now`.
    std::future<void> prune(WallTime now);
    /// The Insights report over `days` local days up to `now` (local time zone of the process). Flushes
    /// first, so everything recorded before the call is included.
    std::future<InsightsReport> report(int days, WallTime now);
    /// The same, handing the report to `done` on the store's thread.
    void report(int days, WallTime now, std::function<void(InsightsReport)> done);

    /// The number of charges in a device's battery levels, in time order: a rise of at least 15 points above
    /// the lowest level since the previous charge ended; a charge ends once the level falls 5 points or more
    /// below its highest point.
    static std::int64_t chargeCount(const std::vector<std::int64_t>& levels);

private:
    struct State;

    std::unique_ptr<State> state_;
    std::unique_ptr<SerialWorker> worker_;
};

} // namespace tavrix
