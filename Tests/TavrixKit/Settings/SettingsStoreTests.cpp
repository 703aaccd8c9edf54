/*
 * Tests the settings store from typed values in memory down to a file that survives failing disks
 * and killed processes. A change is visible to reads and observers at once, while a writer thread
 * saves it after a delay; flush forces that step and reports whether it worked, and closing the
 * store also writes what is pending. Failures are injected through replaceable system calls that a
 * test can switch while a store is open. Most file tests reopen the file or parse it again to
 * prove what was really saved. The last group starts helper processes and kills them in the middle
 * of writing.
 */
#include "TavrixKit/Settings/SettingsStore.hpp"

#include "TavrixKit/Settings/SettingsFileCalls.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves declaring environ to the program; Writer passes it on to its child process.
extern char** environ;

using namespace tavrix;
using Found = SettingsStore::Found;
using Value = SettingsStore::Value;
namespace fs = std::filesystem;

namespace {

// Gives each test a new private folder, so leftovers such as bad copies and temporary files can be
// counted exactly. The settings file itself is not created; a test that needs one writes it.
class SettingsStoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable string and
        // afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "tavrix-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "settings.json";
    }
    void TearDown() override { fs::remove_all(folder); }

public:
    // Public because the case tables further down reach these through a SettingsAttack reference,
    // which protected access would not allow from a derived test.
    fs::path folder;
    fs::path file;
};

// A missing file reads as empty text, so callers can poll for a file that may not exist yet.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the bytes can be read by the time
// this returns.
void writeFile(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<fs::path> badCopies(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("settings.json.bad-")) found.push_back(entry.path());
    return found;
}

// Returns 0 when the file can't be examined. Comparing two results shows whether the file was
// replaced.
ino_t inode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// Types

TEST_F(SettingsStoreFile, valuesKeepTheirTypeThroughTheFile) {
    // Covers the ends of the integer ranges, doubles that look like integers, strings that look
    // like numbers, and nesting. Each needs its exact type back, for example 1.0 must not return
    // as 1.
    const std::vector<Value> cases = {
        true,
        false,
        1,
        -5,
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(),
        1.0,
        0.0,
        -0.0,
        0.1,
        1e300,
        "1",
        "",
        "ünïcødé ✓",
        nullptr,
        Value::array({1, 2.0, "3"}),
        Value{{"since2001", 7.5e8}, {"armed", false}, {"nested", {{"n", 1}}}},
    };
    {
        // No flush here: leaving the block destroys the store, and that must write everything out.
        auto store = makeFileSettingsStore(file);
        for (std::size_t i = 0; i < cases.size(); ++i)
            store->set("key." + std::to_string(i), cases[i]);
    }
    auto reopened = makeFileSettingsStore(file);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].dump());
        auto read = reopened->value("key." + std::to_string(i));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->type(), cases[i].type());
        // Comparing the text as well catches what number comparison hides, such as -0.0 against
        // 0.0.
        EXPECT_EQ(read->dump(), cases[i].dump());
    }
}

TEST(SettingsStore, typedReadsTellMatchAbsentAndOtherType) {
    struct Case {
        std::optional<Value> stored;
        Found asBool, asInt, asDouble, asString;
        std::int64_t intValue;
        double doubleValue;
    };
    // An integer also matches as a double, but 7.0 does not match as an integer. The largest
    // unsigned value does not fit a signed 64-bit integer, so it is another type there and still a
    // match as a double. A stored null is present with another type, not absent.
    const auto m = Found::match, o = Found::otherType, a = Found::absent;
    const Case cases[] = {
        {std::nullopt, a, a, a, a, -1, -1.0},
        {true, m, o, o, o, -1, -1.0},
        {0, o, m, m, o, 0, 0.0},
        {7, o, m, m, o, 7, 7.0},
        {-7, o, m, m, o, -7, -7.0},
        {std::numeric_limits<std::uint64_t>::max(), o, o, m, o, -1, 18446744073709551615.0},
        {7.0, o, o, m, o, -1, 7.0},
        {2.5, o, o, m, o, -1, 2.5},
        {"7", o, o, o, m, -1, -1.0},
        {"true", o, o, o, m, -1, -1.0},
        {nullptr, o, o, o, o, -1, -1.0},
        {Value::array({1}), o, o, o, o, -1, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->dump() : "absent");
        auto store = makeMemorySettingsStore();
        if (c.stored) store->set("k", *c.stored);
        auto b = store->readBool("k", false);
        auto i = store->readInt("k", -1);
        auto d = store->readDouble("k", -1.0);
        auto s = store->readString("k", "fallback");
        EXPECT_EQ(b.found, c.asBool);
        // The stored value is read just for a match, since for an absent key there is nothing to
        // unwrap. In the other cases the fallback must come back.
        EXPECT_EQ(b.value, c.asBool == m ? c.stored->get<bool>() : false);
        EXPECT_EQ(i.found, c.asInt);
        EXPECT_EQ(i.value, c.intValue);
        EXPECT_EQ(d.found, c.asDouble);
        EXPECT_EQ(d.value, c.doubleValue);
        EXPECT_EQ(s.found, c.asString);
        EXPECT_EQ(s.value, c.asString == m ? c.stored->get<std::string>() : "fallback");
    }
}

TEST(SettingsStore, keysAreFlatAndDotsAreOrdinaryCharacters) {
    auto store = makeMemorySettingsStore();
    // A key and a longer key that starts with it live side by side. In a nested layout, setting
    // "menuBar" to true would wipe out "menuBar.cpu".
    store->set("menuBar.cpu", false);
    store->set("menuBar", true);
    EXPECT_FALSE(store->boolean("menuBar.cpu", true));
    EXPECT_TRUE(store->boolean("menuBar", false));
    EXPECT_EQ(serializeSettingsDocument({{"menuBar.cpu", false}}), "{\n  \"menuBar.cpu\": false\n}\n");
}

TEST(SettingsStore, valuesTheFileCannotHoldAreNotStored) {
    auto store = makeMemorySettingsStore();
    store->set("k", 1.5);
    Value deep = 0;
    // Runs maxSettingsDepth + 1 times, which puts the value one level past the limit.
    for (int i = 0; i <= maxSettingsDepth; ++i)
        deep = Value::array({std::move(deep)});
    // A refused value leaves the earlier 1.5 in place. The infinity inside a nested array shows
    // that the whole value is checked, not just its top level.
    for (Value bad : {Value(std::nan("")), Value(INFINITY), Value{{"x", {1, -INFINITY}}}, deep}) {
        store->set("k", bad);
        EXPECT_EQ(store->number("k", 0), 1.5);
    }
    // Read back: such entries read as unset; the rest of the file is kept.
    std::string nested(100000, '[');
    nested += std::string(100000, ']');
    // With 100000 nested arrays the reader has to get past the value without running out of stack,
    // drop that entry and keep "ok".
    auto parsed = parseSettingsDocument(R"({"ok": 1, "deep": )" + nested + "}");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->size(), 1u);
    EXPECT_EQ(parsed->count("ok"), 1u);
}

// Observers

TEST_F(SettingsStoreFile, observersHearEachRealChangeOnce) {
    auto store = makeFileSettingsStore(file);
    std::vector<std::optional<Value>> heard;
    // The observer lives as long as the returned subscription, so the result has to be kept.
    auto subscription = store->observe("k", [&](const std::optional<Value>& value) { heard.push_back(value); });
    auto dropped = store->observe("k", [&](const std::optional<Value>&) { ADD_FAILURE() << "dropped observer"; });
    dropped.reset();

    store->set("k", 1);
    store->set("k", 1);   // equal: no signal
    store->set("k", 1.0); // same number, other type: a change
    store->set("k", 1.0);
    store->remove("k");
    store->remove("k"); // absent: no signal
    store->set("other", "x");

    // The three signals are the integer, the double and the removal, which arrives as an empty
    // optional.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_TRUE(heard[0]->is_number_integer());
    EXPECT_TRUE(heard[1]->is_number_float());
    EXPECT_FALSE(heard[2]);

    subscription.reset();
    store->set("k", 2);
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(SettingsStoreFile, unchangedValueWritesNothing) {
    auto store = makeFileSettingsStore(file);
    store->set("k", Value{{"a", 1}, {"b", {1.0, "x"}}});
    ASSERT_TRUE(store->flush());
    auto before = inode(file); // every write renames a new file into place
    // The same members in another order are an equal value, so no write may follow and the inode
    // stays the same.
    store->set("k", Value{{"b", {1.0, "x"}}, {"a", 1}});
    store->remove("absent");
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(inode(file), before);
    store->set("k", Value{{"b", {1, "x"}}, {"a", 1}}); // 1.0 became 1: a change
    ASSERT_TRUE(store->flush());
    EXPECT_NE(inode(file), before);
}

TEST(SettingsStore, observerRunsOnTheChangingThreadOutsideTheLock) {
    auto store = makeMemorySettingsStore();
    std::thread::id calledOn;
    std::optional<Value> seenInside;
    // The callback reads and writes the same store, which works because it is called after the
    // change is in place and the lock released.
    auto subscription = store->observe("k", [&](const std::optional<Value>&) {
        calledOn = std::this_thread::get_id();
        seenInside = store->value("k"); // would deadlock if called under the lock
        store->set("echo", true);
    });
    std::thread writer([&] { store->set("k", 5); });
    auto writerId = writer.get_id();
    // Joining before the checks makes the writer's changes to calledOn and seenInside visible here
    // without further locking.
    writer.join();
    EXPECT_EQ(calledOn, writerId);
    EXPECT_EQ(seenInside, Value(5));
    EXPECT_TRUE(store->boolean("echo", false));
}

TEST(SettingsStore, subscriptionMayOutliveTheStore) {
    auto store = makeMemorySettingsStore();
    auto subscription = store->observe("k", [](const std::optional<Value>&) {});
    // The store goes first on purpose: ending the subscription afterwards must not touch the
    // destroyed store.
    store.reset();
    subscription.reset();
}

// File

TEST_F(SettingsStoreFile, secondStoreReadsWhatTheFirstWrote) {
    {
        // Setting and then removing "b" before the store closes must leave no trace of it in the
        // file.
        auto store = makeFileSettingsStore(file);
        store->set("a", 1);
        store->set("b", "two");
        store->set("c", 3.0);
        store->remove("b");
    }
    auto store = makeFileSettingsStore(file);
    EXPECT_EQ(store->integer("a", 0), 1);
    EXPECT_EQ(store->readString("b", "gone").found, Found::absent);
    EXPECT_EQ(store->readDouble("c", 0).found, Found::match);
    EXPECT_TRUE(parseSettingsDocument(contents(file)));
}

TEST_F(SettingsStoreFile, badFileIsKeptAsideAndTheNextWriteStartsFresh) {
    // Both broken syntax and valid JSON that isn't an object count as bad. So do extra content
    // after the object, an invalid escape and a number with a leading zero.
    const std::string cases[] = {
        "{\"menuBar.cpu\": false,", "[1, 2]",     "\"text\"", "", "\xff\xfe{}", "{\"a\": [1, }", "{\"a\": 1} {}",
        "{\"a\": \"\\x\"}",         "{\"a\": 01}"};
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad);
        writeFile(file, bad);
        auto store = makeFileSettingsStore(file);
        EXPECT_TRUE(store->boolean("menuBar.cpu", true));
        // The bad file is moved away on opening, not copied, so nothing stands at the old path
        // until the next write.
        EXPECT_FALSE(fs::exists(file));
        auto copies = badCopies(folder);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(contents(copies[0]), bad);
        EXPECT_NE(store->status().find("could not be understood"), std::string::npos) << store->status();

        store->set("fresh", 1);
        ASSERT_TRUE(store->flush());
        auto written = parseSettingsDocument(contents(file));
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, (SettingsMap{{"fresh", 1}}));
        // Clearing the copies lets the next case expect exactly one again.
        for (const auto& copy : copies)
            fs::remove(copy);
        fs::remove(file);
    }
}

TEST_F(SettingsStoreFile, secondBadFileInTheSameSecondGetsItsOwnName) {
    writeFile(file, "one");
    // Opening is enough to move the file aside, so the store can be dropped at once. The second
    // copy needs another name or it would overwrite the first.
    makeFileSettingsStore(file);
    writeFile(file, "two");
    makeFileSettingsStore(file);
    auto copies = badCopies(folder);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(contents(copies[0]), contents(copies[1]));
}

TEST_F(SettingsStoreFile, missingFoldersAreCreatedPrivate) {
    auto nested = folder / "config" / "Tavrix" / "settings.json";
    auto store = makeFileSettingsStore(nested);
    EXPECT_FALSE(fs::exists(nested.parent_path())); // nothing written until a change
    store->set("k", true);
    ASSERT_TRUE(store->flush());
    ASSERT_TRUE(fs::exists(nested));
    // Both created folders must be 0700 and the file 0600, so other users can't read the settings.
    for (auto dir : {folder / "config", folder / "config" / "Tavrix"})
        EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all) << dir;
    EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(makeFileSettingsStore(nested)->boolean("k", false));
}

TEST_F(SettingsStoreFile, concurrentWritersLeaveTheLatestState) {
    auto store = makeFileSettingsStore(file);
    std::vector<std::thread> threads;
    // Each thread writes its own key from 0 to 49. Whichever thread finishes last, the saved file
    // must hold 49 for all four, which fails if an older snapshot is written over a newer one.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                store->set("thread." + std::to_string(t), i);
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(store->flush());
    auto reopened = makeFileSettingsStore(file);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reopened->integer("thread." + std::to_string(t), -1), 49);
}

TEST(SettingsStore, defaultPathFollowsXdgConfigHome) {
    struct Case {
        const char* xdg; // nullptr: unset
        const char* expected;
    };
    // The XDG rules take absolute paths only, so a relative value is ignored and the default under
    // HOME is used.
    const Case cases[] = {
        {"/xdg", "/xdg/Tavrix/settings.json"},
        {nullptr, "/home/u/.config/Tavrix/settings.json"},
        {"", "/home/u/.config/Tavrix/settings.json"},
        {"relative/config", "/home/u/.config/Tavrix/settings.json"},
    };
    // Copies the value, because later setenv calls may invalidate the pointer getenv returned.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // A variable that was unset has to be unset again; setting it to an empty string would not be
    // the same.
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    };
    auto savedHome = saved("HOME"), savedXdg = saved("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    for (const auto& c : cases) {
        if (c.xdg)
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(defaultSettingsPath(), fs::path(c.expected)) << (c.xdg ? c.xdg : "unset");
    }
    ::unsetenv("HOME"); // falls back to the password database
    ::unsetenv("XDG_CONFIG_HOME");
    auto path = defaultSettingsPath();
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_TRUE(path.string().ends_with("/.config/Tavrix/settings.json")) << path;
    // The environment is shared by the whole process, so later tests would otherwise see the
    // changed values. The checks above are EXPECTs, which let a failing test still reach this.
    restore("HOME", savedHome);
    restore("XDG_CONFIG_HOME", savedXdg);
}

// Reading entry by entry

TEST(SettingsDocument, oneBadEntryIsLeftOutAndTheRestKept) {
    struct Case {
        std::string text;
        SettingsMap kept;
        std::size_t leftOut;
    };
    // An entry counts once however deep its bad part lies: 1e400 inside "nested" drops the whole
    // entry. 1e999 is beyond the range of a double. With a repeated key, the bad second value is
    // left out and the good first one stays. A byte order mark at the start is skipped.
    const Case cases[] = {
        {R"({"a": 1, "b": "x"})", {{"a", 1}, {"b", "x"}}, 0},
        {"{\"a\": 1, \"bad\": \"\xc3\x28\", \"c\": true}", {{"a", 1}, {"c", true}}, 1},
        {R"({"a": 1, "huge": 1e999, "tiny": -1e999, "c": 2})", {{"a", 1}, {"c", 2}}, 2},
        {R"({"a": 1, "nested": {"x": [1, 1e400]}})", {{"a", 1}}, 1},
        {"{\"key\xff\": 1, \"a\": 2}", {{"a", 2}}, 1},
        {R"({"a": "\ud800", "b": "\u00e9"})", {{"b", "\u00e9"}}, 1}, // a lone surrogate is not text
        {R"({"a": 1, "a": 1e999})", {{"a", 1}}, 1},
        {"\xEF\xBB\xBF{\"a\": 1}", {{"a", 1}}, 0},
        {" { } ", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto document = readSettingsDocument(c.text);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->values, c.kept);
        EXPECT_EQ(document->leftOut, c.leftOut);
    }
}

// Attacks

namespace {

/// The real system calls, with failures a test turns on and off (an errno, 0 for none) and counts.
class FaultyCalls : public SettingsFileCalls {
public:
    // The switches are atomic because a test flips them while the store's writer thread may be
    // making calls.
    std::atomic<int> openToRead{0}; ///< opening an existing file for reading
    std::atomic<int> readData{0};
    std::atomic<int> create{0}; ///< creating a file
    std::atomic<int> writeData{0};
    std::atomic<int> sync{0};
    std::atomic<int> renames{0}; ///< how many renames succeeded

    int open(const char* path, int flags, mode_t mode) override {
        // The flags tell the purpose apart: O_CREAT is a new file, O_DIRECTORY is let through
        // without a failure, and anything else counts as reading an existing file.
        int error = (flags & O_CREAT) ? create.load() : (flags & O_DIRECTORY) ? 0 : openToRead.load();
        return fail(error) ? -1 : SettingsFileCalls::open(path, flags, mode);
    }
    ssize_t read(int fd, void* buffer, size_t size) override {
        return fail(readData) ? -1 : SettingsFileCalls::read(fd, buffer, size);
    }
    ssize_t write(int fd, const void* data, size_t size) override {
        return fail(writeData) ? -1 : SettingsFileCalls::write(fd, data, size);
    }
    int fsync(int fd) override { return fail(sync) ? -1 : SettingsFileCalls::fsync(fd); }
    // Counts after the real call succeeds. As every write ends in a rename, the count equals the
    // number of finished writes.
    int rename(const char* from, const char* to) override {
        int result = SettingsFileCalls::rename(from, to);
        if (result == 0) ++renames;
        return result;
    }

private:
    // Sets errno as a failing system call would, so the caller can return -1 and the store reports
    // the matching system message.
    static bool fail(int error) {
        if (error == 0) return false;
        errno = error;
        return true;
    }
};

// Adds switchable failures and a captured log to the file fixture. The store shares the calls
// object with the test, which can therefore break and repair the disk while the store is running.
class SettingsAttack : public SettingsStoreFile {
protected:
    // The default retry of 5 s is long next to a test's run, so recovery there comes from flush;
    // tests of the automatic retry pass short times instead.
    std::unique_ptr<SettingsStore> open(std::chrono::milliseconds writeDelay = std::chrono::milliseconds(50),
                                        std::chrono::milliseconds retry = std::chrono::milliseconds(5000)) {
        FileSettingsOptions options;
        options.calls = calls;
        options.writeDelay = writeDelay;
        options.retryInterval = retry;
        // The callback uses this fixture, so a store must be gone before the fixture is. It locks
        // because lines may come from the writer thread.
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logged.push_back(line);
        };
        return makeFileSettingsStore(file, options);
    }
    std::size_t logCount() {
        std::lock_guard lock(logMutex);
        return logged.size();
    }
    /// Files in the folder other than settings.json (copies kept aside, temporary files).
    std::vector<std::string> others() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != file) found.push_back(entry.path().filename().string());
        return found;
    }

public:
    std::shared_ptr<FaultyCalls> calls = std::make_shared<FaultyCalls>();
    std::mutex logMutex;
    std::vector<std::string> logged;
};

/// Waits (at most 10 s) for a condition a store's writer thread brings about.
template <class F> bool eventually(F condition) {
    // The steady clock keeps the time limit right even if the system time is changed during the
    // wait.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

const std::string kUserFile = "{\n  \"kept\": 1,\n  \"theme\": \"dark\"\n}\n";

} // namespace

TEST_F(SettingsAttack, unreadableFileStaysWhereItIsUntilItCanBeRead) {
    struct Case {
        const char* name;
        std::function<void(SettingsAttack&)> arrange;
        std::function<void(SettingsAttack&)> lift;
        const char* reason; // in the status
    };
    // Uses remove_all because in the directory case the path holds a folder with a file inside.
    auto restoreFile = [](SettingsAttack& t) {
        fs::remove_all(t.file);
        writeFile(t.file, kUserFile);
    };
    const Case cases[] = {
        {"too many open files", [](SettingsAttack& t) { t.calls->openToRead = EMFILE; },
         [](SettingsAttack& t) { t.calls->openToRead = 0; }, "Too many open files"},
        // Tests run as root, which reads a mode 000 file anyway: the refusal comes through the seam.
        {"mode 000",
         [](SettingsAttack& t) {
             fs::permissions(t.file, fs::perms::none);
             t.calls->openToRead = EACCES;
         },
         [](SettingsAttack& t) {
             fs::permissions(t.file, fs::perms::owner_read | fs::perms::owner_write);
             t.calls->openToRead = 0;
         },
         "Permission denied"},
        {"I/O error", [](SettingsAttack& t) { t.calls->readData = EIO; },
         [](SettingsAttack& t) { t.calls->readData = 0; }, "Input/output error"},
        {"FIFO",
         [](SettingsAttack& t) {
             // Opening a FIFO for reading normally blocks until a writer appears, so a store that
             // simply opened the path would hang here.
             fs::remove(t.file);
             ASSERT_EQ(::mkfifo(t.file.c_str(), 0600), 0);
         },
         restoreFile, "not a regular file"},
        {"directory",
         [](SettingsAttack& t) {
             fs::remove(t.file);
             fs::create_directory(t.file);
             writeFile(t.file / "inside", "x");
         },
         restoreFile, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, kUserFile);
        c.arrange(*this);
        auto typeBefore = fs::symlink_status(file).type();
        {
            auto store = open();
            std::vector<std::optional<Value>> heard;
            auto subscription = store->observe("kept", [&](const std::optional<Value>& v) { heard.push_back(v); });

            // Defaults meanwhile, the reason shown, logged once; changes live in memory.
            EXPECT_EQ(store->integer("kept", 0), 0);
            EXPECT_NE(store->status().find(c.reason), std::string::npos) << store->status();
            // "new" is not in the file and "theme" is, so the later merge is checked for both an
            // added and a replaced key.
            store->set("new", 2);
            store->set("theme", "light");
            EXPECT_EQ(store->integer("new", 0), 2);
            // Failing twice for the same reason must still leave a single log line.
            EXPECT_FALSE(store->flush());
            EXPECT_FALSE(store->flush());
            EXPECT_EQ(logCount(), 1u);

            // The user's file is untouched and nothing was put beside it.
            EXPECT_EQ(fs::symlink_status(file).type(), typeBefore);
            // Contents are compared for a regular file alone, since reading the FIFO would block.
            if (typeBefore == fs::file_type::regular) {
                EXPECT_EQ(contents(file), kUserFile);
            }
            EXPECT_TRUE(others().empty());

            // Once it can be read: its values, with the changes made meanwhile laid over them.
            c.lift(*this);
            // One flush both reads the file at last and writes the merged result.
            EXPECT_TRUE(store->flush());
            EXPECT_EQ(store->status(), "");
            EXPECT_EQ(store->integer("kept", 0), 1);
            EXPECT_EQ(store->text("theme", ""), "light");
            // The observer hears "kept" go from absent to 1 once, when the file is finally loaded.
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0], Value(1));
            EXPECT_EQ(parseSettingsDocument(contents(file)),
                      (SettingsMap{{"kept", 1}, {"new", 2}, {"theme", "light"}}));
        }
        fs::remove_all(file);
        // The store is gone by now, so no other thread can be logging and no lock is needed.
        logged.clear();
    }
}

TEST_F(SettingsAttack, failedWritesKeepEveryChangeAndLandWhenTheDiskRecovers) {
    struct Case {
        const char* name;
        std::function<void(SettingsAttack&)> arrange;
        std::function<void(SettingsAttack&)> lift;
        const char* reason;
    };
    const Case cases[] = {
        {"disk full", [](SettingsAttack& t) { t.calls->writeData = ENOSPC; },
         [](SettingsAttack& t) { t.calls->writeData = 0; }, "No space left on device"},
        {"read-only folder",
         [](SettingsAttack& t) {
             // The lift step also gives the permissions back, which the fixture needs to delete
             // the folder later.
             fs::permissions(t.folder, fs::perms::owner_read | fs::perms::owner_exec);
             t.calls->create = EROFS; // root writes into a 0500 folder anyway
         },
         [](SettingsAttack& t) {
             fs::permissions(t.folder, fs::perms::owner_all);
             t.calls->create = 0;
         },
         "Read-only file system"},
        {"I/O error on flush", [](SettingsAttack& t) { t.calls->sync = EIO; },
         [](SettingsAttack& t) { t.calls->sync = 0; }, "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, kUserFile);
        {
            auto store = open();
            ASSERT_EQ(store->integer("kept", 0), 1);
            // Atomic because the status may change on the writer thread. The subscription is
            // declared after the counter and so ends before it.
            std::atomic<int> statusChanges = 0;
            auto watching = store->observeStatus([&] { ++statusChanges; });
            c.arrange(*this);
            for (int i = 0; i < 200; ++i) {
                store->set("k." + std::to_string(i), i);
                // Flushes at 0, 50, 100 and 150, so four failures in a row have to count as one
                // status change and one log line.
                if (i % 50 == 0) {
                    EXPECT_FALSE(store->flush());
                }
            }
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ(store->integer("k." + std::to_string(i), -1), i);
            EXPECT_NE(store->status().find(c.reason), std::string::npos) << store->status();
            EXPECT_EQ(statusChanges, 1);
            EXPECT_EQ(logCount(), 1u);
            EXPECT_EQ(contents(file), kUserFile);
            EXPECT_TRUE(others().empty()) << others().front(); // no temporary file left behind

            c.lift(*this);
            EXPECT_TRUE(store->flush());
            EXPECT_EQ(store->status(), "");
            // One change for the failure and one for the recovery.
            EXPECT_EQ(statusChanges, 2);
            auto written = parseSettingsDocument(contents(file));
            ASSERT_TRUE(written);
            // The 200 new keys plus the two already in the user's file.
            EXPECT_EQ(written->size(), 202u);
            EXPECT_EQ(written->at("k.199"), Value(199));
        }
        fs::remove(file);
        logged.clear();
    }
}

TEST_F(SettingsAttack, failedWriteIsRetriedWithoutBeingAsked) {
    // A delay of 1 ms and a retry after 20 ms let both the failure and the recovery happen without
    // a call to flush.
    auto store = open(std::chrono::milliseconds(1), std::chrono::milliseconds(20));
    calls->writeData = ENOSPC;
    store->set("k", 1);
    ASSERT_TRUE(eventually([&] { return !store->status().empty(); }));
    calls->writeData = 0;
    // The status clears only after a retry has worked, so the file can be read right after this.
    ASSERT_TRUE(eventually([&] { return store->status().empty(); }));
    EXPECT_EQ(parseSettingsDocument(contents(file)), (SettingsMap{{"k", 1}}));
    EXPECT_EQ(logCount(), 1u);
}

TEST_F(SettingsAttack, unreadableFileIsReadAgainWithoutBeingAsked) {
    writeFile(file, kUserFile);
    calls->openToRead = EMFILE;
    auto store = open(std::chrono::milliseconds(1), std::chrono::milliseconds(20));
    ASSERT_EQ(store->integer("kept", 0), 0);
    calls->openToRead = 0;
    // The value and the status are waited for separately, as the test does not assume which
    // becomes visible first.
    EXPECT_TRUE(eventually([&] { return store->integer("kept", 0) == 1; }));
    EXPECT_TRUE(eventually([&] { return store->status().empty(); }));
}

TEST_F(SettingsAttack, changesReachTheFileSoonAndTogether) {
    {
        auto store = open(); // the real write delay
        store->set("k", 1);
        EXPECT_TRUE(eventually([&] { return parseSettingsDocument(contents(file)) == SettingsMap{{"k", 1}}; }));
    }
    // Reset after the first store has closed, so the count covers the second store alone.
    calls->renames = 0;
    // With a delay of an hour nothing is written by itself, so 200 changes must end up in the
    // single rename caused by flush.
    auto store = open(std::chrono::hours(1));
    for (int i = 0; i < 200; ++i)
        store->set("k", i);
    EXPECT_EQ(calls->renames, 0);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(calls->renames, 1);
    EXPECT_EQ(makeFileSettingsStore(file)->integer("k", -1), 199);
}

TEST_F(SettingsAttack, symbolicLinkIsWrittenThrough) {
    struct Case {
        const char* name;
        const char* link;    // relative to the folder of settings.json
        const char* content; // of the target
    };
    const Case cases[] = {
        {"relative link", "dotfiles/tavrix.json", "{\"kept\": 1}"},
        {"link to a link", "chain.json", "{\"kept\": 1}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directory(folder / "dotfiles");
        auto target = folder / "dotfiles" / "tavrix.json";
        writeFile(target, c.content);
        // The second case points the settings file at chain.json, which in turn points to the real
        // target, so the store has to follow more than one link.
        if (std::string_view(c.link) == "chain.json") fs::create_symlink("dotfiles/tavrix.json", folder / "chain.json");
        fs::create_symlink(c.link, file);
        {
            auto store = open();
            EXPECT_EQ(store->integer("kept", 0), 1);
            store->set("new", 2);
            EXPECT_TRUE(store->flush());
        }
        // Renaming a new file onto the link would replace the link itself. It must survive with
        // its relative text unchanged while the target receives the data.
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), fs::path(c.link));
        auto written = parseSettingsDocument(contents(target));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->at("new"), Value(2));
        EXPECT_EQ(written->count("kept"), 1u);
        fs::remove_all(folder / "dotfiles");
        // In the first case this link does not exist; fs::remove then returns false without
        // throwing.
        fs::remove(folder / "chain.json");
        fs::remove(file);
    }
}

TEST_F(SettingsAttack, oversizedFileIsKeptAsideUnread) {
    // Valid JSON of a little over 2 MiB, so it is refused for its size and not for its syntax.
    std::string huge = "{\"kept\": \"" + std::string(2 * 1024 * 1024, 'x') + "\"}";
    writeFile(file, huge);
    auto store = open();
    EXPECT_EQ(store->readString("kept", "").found, Found::absent);
    EXPECT_NE(store->status().find("larger than 1 MB"), std::string::npos) << store->status();
    auto copies = badCopies(folder);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(fs::file_size(copies[0]), huge.size());
    // The status names the copy, so the user can find the old file.
    EXPECT_NE(store->status().find(copies[0].filename().string()), std::string::npos);
    store->set("fresh", 1);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(parseSettingsDocument(contents(file)), (SettingsMap{{"fresh", 1}}));
}

TEST_F(SettingsAttack, badValuesAreLeftOutAndTheOriginalKeptBeside) {
    // Two entries are bad: C3 28 is not valid UTF-8, and 1e999 is too large for a double.
    const std::string original = "{\"kept\": 1, \"name\": \"\xc3\x28\", \"limit\": 1e999, \"theme\": \"dark\"}";
    writeFile(file, original);
    auto store = open();
    EXPECT_EQ(store->integer("kept", 0), 1);
    EXPECT_EQ(store->text("theme", ""), "dark");
    EXPECT_EQ(store->readString("name", "").found, Found::absent);
    EXPECT_EQ(store->readDouble("limit", 0).found, Found::absent);
    EXPECT_NE(store->status().find("2 settings"), std::string::npos) << store->status();
    EXPECT_EQ(logCount(), 1u);
    EXPECT_EQ(contents(file), original); // nothing changed yet: the file stays as it was
    // The copy is made on opening, before a later write drops the two entries from the file.
    auto copies = badCopies(folder);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(contents(copies[0]), original);
    store->set("new", 2);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(parseSettingsDocument(contents(file)), (SettingsMap{{"kept", 1}, {"new", 2}, {"theme", "dark"}}));
}

TEST_F(SettingsAttack, leftoverTemporaryFilesOlderThanAMinuteAreRemoved) {
    auto age = [&](const std::string& name, int seconds) {
        writeFile(folder / name, "{\"torn");
        // Sets access and modification time back by the given number of seconds, so a file looks
        // old without waiting.
        timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
    };
    age(".settings.json.tmp-old123", 120);
    age(".settings.json.tmp-new123", 5); // may belong to a writer at work right now
    // Old enough to be removed, but it belongs to another file name and so has to stay.
    age(".other.json.tmp-old123", 120);
    auto store = open();
    EXPECT_FALSE(fs::exists(folder / ".settings.json.tmp-old123"));
    EXPECT_TRUE(fs::exists(folder / ".settings.json.tmp-new123"));
    EXPECT_TRUE(fs::exists(folder / ".other.json.tmp-old123"));
}

TEST_F(SettingsAttack, fullFileSystemKeepsChangesUntilSpaceReturns) {
    auto mountPoint = folder / "small";
    fs::create_directory(mountPoint);
    // Mounting needs privileges many machines don't give, so the test is skipped there.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    // Unmounts when the test body ends, on early returns too, because the folder can't be deleted
    // while something is mounted in it. The store's block lies inside this object's lifetime, so
    // the store closes first. MNT_DETACH works even if a file is still open.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    // Redirects the fixture, so open() now creates its store on the small file system.
    file = mountPoint / "settings.json";
    calls = std::make_shared<FaultyCalls>(); // the real calls only
    {
        auto store = open();
        store->set("kept", 1);
        ASSERT_TRUE(store->flush());
        // Fill the file system.
        {
            std::ofstream filler(mountPoint / "filler", std::ios::binary);
            std::string block(4096, 'f');
            // Up to 64 blocks of 4 KiB are 256 KiB, four times the space available, so the stream
            // fails before the loop ends. Flushing each block makes that failure show at once.
            for (int i = 0; i < 64 && filler; ++i)
                filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush();
        }
        // At least 20000 bytes of values, which can't fit on the full file system but do fit once
        // the filler is gone.
        for (int i = 0; i < 200; ++i)
            store->set("k." + std::to_string(i), std::string(100, 'v'));
        EXPECT_FALSE(store->flush());
        EXPECT_FALSE(store->flush());
        EXPECT_EQ(store->text("k.199", ""), std::string(100, 'v'));
        EXPECT_NE(store->status().find("No space left on device"), std::string::npos) << store->status();
        EXPECT_EQ(logCount(), 1u);
        // The failed writes must not have harmed the file saved before the disk filled up.
        EXPECT_EQ(parseSettingsDocument(contents(file)), (SettingsMap{{"kept", 1}}));

        fs::remove(mountPoint / "filler");
        EXPECT_TRUE(store->flush());
        EXPECT_EQ(store->status(), "");
    }
    auto reopened = makeFileSettingsStore(file);
    EXPECT_EQ(reopened->integer("kept", 0), 1);
    EXPECT_EQ(reopened->text("k.199", ""), std::string(100, 'v'));
}

TEST(SettingsStore, withoutAFileTheStatusSaysSettingsLiveInMemory) {
    auto store = makeFileSettingsStore({});
    EXPECT_NE(store->status().find("in memory"), std::string::npos) << store->status();
    store->set("k", 1);
    // With no file to write there is nothing that can fail, so flush reports success.
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(store->integer("k", 0), 1);
    // A store made for memory on purpose has nothing to report, unlike one that was meant to have
    // a file.
    EXPECT_EQ(makeMemorySettingsStore()->status(), "");
}

// Crash safety

namespace {

/// A settings_writer child writing to one file; killed when dropped.
class Writer {
public:
    // Starts the child with its standard output tied to a pipe, over which it announces that it is
    // ready. If a step fails, pid_ or out_ stays negative and ready() returns false.
    explicit Writer(const fs::path& file) {
        int fds[2];
        // Close-on-exec keeps the child from inheriting the pipe ends themselves; the copy made
        // onto its standard output stays open.
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string program = std::string(TAVRIX_TEST_HELPERS) + "/settings_writer";
        std::string target = file.string();
        char* argv[] = {program.data(), target.data(), nullptr};
        // posix_spawn returns an error number and may leave the pid undefined, hence the explicit
        // reset.
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent's write end is closed just before this, so the read end sees the end of the
        // pipe if the child dies early.
        out_ = fds[0];
    }
    ~Writer() {
        kill();
        if (out_ >= 0) ::close(out_);
    }

    /// Waits for the child to open its store and start writing.
    bool ready() {
        if (pid_ <= 0) return false;
        pollfd p{out_, POLLIN, 0};
        char text[6] = {};
        // Waits up to 20 s. If the child exits without a word, poll wakes up, read gives no bytes
        // and the result is false.
        return ::poll(&p, 1, 20000) == 1 && ::read(out_, text, 5) == 5 && std::string_view(text) == "ready";
    }

    void kill() {
        // May be called twice, by the test and then by the destructor. SIGKILL gives the child no
        // chance to tidy up, and waiting for it ensures that it has stopped before the file is
        // examined.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

/// The file parses and its payload is one of the two the writer alternates between.
::testing::AssertionResult holdsAWholePayload(const fs::path& file) {
    // The file is read once, so the size in a failure message belongs to the same bytes that were
    // parsed.
    auto text = contents(file);
    auto parsed = parseSettingsDocument(text);
    if (!parsed) return ::testing::AssertionFailure() << "unparsable file of " << text.size() << " bytes";
    auto payload = parsed->find("payload");
    if (payload == parsed->end() || !payload->second.is_string()) return ::testing::AssertionFailure() << "no payload";
    auto value = payload->second.get<std::string>();
    // Each valid payload is 64 KiB of a single letter, so a mixture or a shorter text reveals an
    // incomplete write.
    if (value != std::string(64 * 1024, 'a') && value != std::string(64 * 1024, 'b'))
        return ::testing::AssertionFailure() << "torn payload of " << value.size() << " bytes";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(SettingsStoreFile, killedWriterLeavesOldOrNewFile) {
    // The temporary store writes the first payload as it is destroyed, so there is a whole file
    // even if a child is killed before its first write.
    makeFileSettingsStore(file)->set("payload", std::string(64 * 1024, 'a'));
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        Writer writer(file);
        ASSERT_TRUE(writer.ready());
        // A random pause of up to 20 ms makes the 30 kills land at different points of the write.
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        writer.kill();
        ASSERT_TRUE(holdsAWholePayload(file));
    }
}

TEST_F(SettingsStoreFile, racingWriterProcessesNeverTearTheFile) {
    makeFileSettingsStore(file)->set("payload", std::string(64 * 1024, 'a'));
    // Both children write to the same path without knowing of each other, so their temporary files
    // must not collide either.
    Writer first(file), second(file);
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    int reads = 0;
    while (std::chrono::steady_clock::now() < until) {
        // Reads while both writers are working. As a rename swaps the file in one step, each read
        // must find one whole version.
        ASSERT_TRUE(holdsAWholePayload(file)) << "read " << reads;
        ++reads;
    }
    first.kill();
    second.kill();
    // Checked once more after both were killed, when an interrupted write could have left its
    // mark.
    EXPECT_TRUE(holdsAWholePayload(file));
}
