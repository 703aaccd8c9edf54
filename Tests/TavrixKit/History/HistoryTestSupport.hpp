#pragma once

#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/History/SQLite.hpp"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavrix::test {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-history-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// A small tmpfs mounted over `folder` for the life of the object; not mounted where the process may not.
class ScopedTmpfs {
public:
    ScopedTmpfs(const std::filesystem::path& folder, const std::string& options) : folder_(folder) {
        std::filesystem::create_directories(folder);
        mounted_ = mount("tavrix-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~ScopedTmpfs() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    bool makeReadOnly() { return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

/// Sets an environment variable (or removes it) for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

/// Puts the process in a fixed time zone for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : env_("TZ", zone) { tzset(); }

private:
    struct Reset {
        ~Reset() { tzset(); }
    };
    Reset reset_; // destroyed after env_ (declared before it), so it sees the restored TZ
    ScopedEnv env_;
};

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/// `path`, once `store` has opened its database there (the store runs its operations in order, opening first).
inline std::filesystem::path openedAt(HistoryStore& store, const std::filesystem::path& path) {
    store.flush().get();
    return path;
}

/// A second connection to a history file, for looking at and seeding its tables.
class HistoryFile {
public:
    explicit HistoryFile(const std::filesystem::path& path) : db_(path.string()) { db_.setBusyTimeout(2000); }

    sqlite::Database& db() { return db_; }

    /// The single number a query gives (absent for NULL or no row).
    std::optional<double> number(const std::string& sql) {
        sqlite::Statement q(db_, sql);
        EXPECT_TRUE(q.valid()) << sql << ": " << db_.error();
        if (!q.step()) return std::nullopt;
        return q.columnOptionalDouble(0);
    }
    std::int64_t count(const std::string& table) {
        return static_cast<std::int64_t>(*number("SELECT COUNT(*) FROM " + table));
    }
    void execute(const std::string& sql) { ASSERT_TRUE(db_.execute(sql.c_str())) << sql << ": " << db_.error(); }

    void insertMinute(std::int64_t ts, std::optional<double> cpu, std::optional<double> memory = 0,
                      std::optional<double> watts = std::nullopt, double diskWrite = 0) {
        sqlite::Statement q(db_, "INSERT OR REPLACE INTO minute (ts, cpu, memory, watts, disk_read, disk_write, "
                                 "net_in, net_out) VALUES (?,?,?,?,0,?,0,0)");
        q.bind(1, ts);
        cpu ? q.bind(2, *cpu) : q.bindNull(2);
        memory ? q.bind(3, *memory) : q.bindNull(3);
        watts ? q.bind(4, *watts) : q.bindNull(4);
        q.bind(5, diskWrite);
        ASSERT_TRUE(q.run()) << db_.error();
    }
    void insertAppHour(std::int64_t hour, const std::string& app, double cpuSeconds, double memorySum,
                       std::int64_t samples, double netIn = 0, double netOut = 0) {
        sqlite::Statement q(db_, "INSERT INTO app_hour VALUES (?,?,?,?,?,?,?,0,?,?)");
        q.bind(1, hour).bind(2, std::string_view(app)).bind(3, std::string_view(app + " name")).bindNull(4);
        q.bind(5, cpuSeconds).bind(6, memorySum).bind(7, samples).bind(8, netIn).bind(9, netOut);
        ASSERT_TRUE(q.run()) << db_.error();
    }
    void insertBattery(std::int64_t ts, const std::string& device, std::int64_t percent) {
        sqlite::Statement q(db_, "INSERT INTO bluetooth_battery VALUES (?,?,?)");
        q.bind(1, ts).bind(2, std::string_view(device)).bind(3, percent);
        ASSERT_TRUE(q.run()) << db_.error();
    }

private:
    sqlite::Database db_;
};

/// A light sample: CPU, memory, disk and network figures only.
inline LiveSnapshot lightSnapshot(double seconds1970, double cpu) {
    LiveSnapshot s;
    s.date = wallTimeFromSeconds1970(seconds1970);
    s.cpu = CPUSnapshot{};
    s.cpu->user = cpu * 0.75;
    s.cpu->system = cpu * 0.25;
    s.memory = MemorySnapshot{};
    s.memory->app = 1000;
    s.memory->wired = 200;
    s.memory->compressed = 30;
    s.memory->cached = 5000; // not part of used memory
    s.diskReadPerSecond = 10;
    s.diskWritePerSecond = 20;
    s.networkInPerSecond = 30;
    s.networkOutPerSecond = 40;
    return s;
}

inline AppUsage app(const std::string& id, double cpu, std::uint64_t memory, double diskWriteRate = 0) {
    AppUsage u({AppIdentity::Kind::app, id}, id + " name", "/apps/" + id, cpu, memory, 1);
    u.diskWriteRate = diskWriteRate;
    return u;
}

inline AppUsage networkApp(const std::string& id, double in, double out) {
    AppUsage u({AppIdentity::Kind::tool, id}, id, std::nullopt, 0, 0, 1);
    u.networkInRate = in;
    u.networkOutRate = out;
    return u;
}

} // namespace tavrix::test
