#pragma once

#include "TavrixKit/History/InsightsReport.hpp"
#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"
#include "TavrixKit/Support/Clock.hpp"
#include "TavrixKit/Support/SerialWorker.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

/// How the history is doing, for the settings window.
struct HistoryStatus {
    enum class State {
        opening,   ///< the database is being opened
        recording, ///< writes go through
        failing,   ///< writes fail; what they carried is kept (an hour at most) and retried with the next write
        off,       ///< history is off for this run
    };
    State state = State::opening;
    /// What to tell the user; empty while all is well.
    std::string text;

    bool operator==(const HistoryStatus&) const = default;
};

/// The local record of the machine's activity: one row of system figures per minute, per-app totals per hour
/// and Bluetooth battery levels, kept for 30 days in one SQLite database.
///
/// The store owns one worker thread and runs its operations there one at a time, in the order they were
/// asked for; callers get a future (or a callback) and never wait unless they want to. Snapshots are summed
/// in memory and written as one row per minute, app totals every 5 minutes and at each hour's change. What is
/// pending is written when the store is destroyed. A write that fails keeps its rows pending (an hour of them at
/// most) and they go with the next write; the status tells why meanwhile.
class HistoryStore {
public:
    /// Days of history kept.
    static constexpr int keepDays = 30;

    /// "Tavrix/history.sqlite" in the user's data folder (`XDGFolders::data()`). Empty when there is none.
    static std::filesystem::path defaultURL();

    /// Makes the store and opens or creates the database at `url` on the store's thread; without a location the
    /// database lives in memory and vanishes with the store. Never throws and never touches a file on the
    /// caller's thread: operations asked for meanwhile wait for the opening.
    ///
    /// Opening creates the folder (user-only) and the file (0600) when missing, and tightens an existing folder
    /// and files that the user owns to 0700 and 0600. A file that is not a database, fails its check or has
    /// tables that do not fit ours is renamed "history.sqlite.damaged-<UTC time>" (never deleted) and a fresh
    /// database started. A folder or file that cannot be written, a lock that outlasts a retry or any other
    /// failure turns history off for the run: operations then do nothing and reports are empty. A file that is a
    /// symbolic link is opened only when it leads to a database of this user's (`checkLinkedFile`) and is never
    /// renamed or created through the link: a link to anything else turns history off too. Either way the status
    /// says why and one line goes to standard error.
    explicit HistoryStore(std::optional<std::filesystem::path> url = std::nullopt);
    ~HistoryStore();

    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    /// A store at `url` (see the constructor); never null: a store that cannot open says so in its status.
    static std::unique_ptr<HistoryStore> create(std::optional<std::filesystem::path> url);

    /// The current status; any thread.
    HistoryStatus status() const;
    /// Hands `handler` the current status, then every change, on the store's thread. Replaces an earlier one.
    void onStatusChange(std::function<void(const HistoryStatus&)> handler);

    /// Bytes the database at `url` takes on disk: the file and its "-wal" and "-shm" companions (0 for those
    /// missing). Reads the file system.
    static std::uintmax_t fileSize(const std::filesystem::path& url);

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
    struct StatusBox;

    std::unique_ptr<StatusBox> status_;
    std::unique_ptr<State> state_;
    std::unique_ptr<SerialWorker> worker_;
};

} // namespace tavrix
