#include "TavrixKit/Settings/SettingsStore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tavrix;
using Found = SettingsStore::Found;
using Value = SettingsStore::Value;
namespace fs = std::filesystem;

namespace {

class SettingsStoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrix-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "settings.json";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    fs::path file;
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<fs::path> badCopies(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("settings.json.bad-")) found.push_back(entry.path());
    return found;
}

ino_t inode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// MARK: - Types

TEST_F(SettingsStoreFile, valuesKeepTheirTypeThroughTheFile) {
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
    for (int i = 0; i <= maxSettingsDepth; ++i)
        deep = Value::array({std::move(deep)});
    for (Value bad : {Value(std::nan("")), Value(INFINITY), Value{{"x", {1, -INFINITY}}}, deep}) {
        store->set("k", bad);
        EXPECT_EQ(store->number("k", 0), 1.5);
    }
    // Read back: such entries read as unset; the rest of the file is kept.
    std::string nested(100000, '[');
    nested += std::string(100000, ']');
    auto parsed = parseSettingsDocument(R"({"ok": 1, "deep": )" + nested + "}");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->size(), 1u);
    EXPECT_EQ(parsed->count("ok"), 1u);
}

// MARK: - Observers

TEST_F(SettingsStoreFile, observersHearEachRealChangeOnce) {
    auto store = makeFileSettingsStore(file);
    std::vector<std::optional<Value>> heard;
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
    auto before = inode(file); // every write renames a new file into place
    store->set("k", Value{{"b", {1.0, "x"}}, {"a", 1}});
    store->remove("absent");
    EXPECT_EQ(inode(file), before);
    store->set("k", Value{{"b", {1, "x"}}, {"a", 1}}); // 1.0 became 1: a change
    EXPECT_NE(inode(file), before);
}

TEST(SettingsStore, observerRunsOnTheChangingThreadOutsideTheLock) {
    auto store = makeMemorySettingsStore();
    std::thread::id calledOn;
    std::optional<Value> seenInside;
    auto subscription = store->observe("k", [&](const std::optional<Value>&) {
        calledOn = std::this_thread::get_id();
        seenInside = store->value("k"); // would deadlock if called under the lock
        store->set("echo", true);
    });
    std::thread writer([&] { store->set("k", 5); });
    auto writerId = writer.get_id();
    writer.join();
    EXPECT_EQ(calledOn, writerId);
    EXPECT_EQ(seenInside, Value(5));
    EXPECT_TRUE(store->boolean("echo", false));
}

TEST(SettingsStore, subscriptionMayOutliveTheStore) {
    auto store = makeMemorySettingsStore();
    auto subscription = store->observe("k", [](const std::optional<Value>&) {});
    store.reset();
    subscription.reset();
}

// MARK: - File

TEST_F(SettingsStoreFile, secondStoreReadsWhatTheFirstWrote) {
    {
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
    const std::string cases[] = {"{\"menuBar.cpu\": false,", "[1, 2]", "\"text\"", "", "\xff\xfe{}",
                                 "{\"s\": \"\xc3\x28\"}"};
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad);
        writeFile(file, bad);
        auto store = makeFileSettingsStore(file);
        EXPECT_TRUE(store->boolean("menuBar.cpu", true));
        EXPECT_FALSE(fs::exists(file));
        auto copies = badCopies(folder);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(contents(copies[0]), bad);

        store->set("fresh", 1);
        auto written = parseSettingsDocument(contents(file));
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, (SettingsMap{{"fresh", 1}}));
        for (const auto& copy : copies)
            fs::remove(copy);
        fs::remove(file);
    }
}

TEST_F(SettingsStoreFile, secondBadFileInTheSameSecondGetsItsOwnName) {
    writeFile(file, "one");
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
    ASSERT_TRUE(fs::exists(nested));
    for (auto dir : {folder / "config", folder / "config" / "Tavrix"})
        EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all) << dir;
    EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(makeFileSettingsStore(nested)->boolean("k", false));
}

TEST_F(SettingsStoreFile, concurrentWritersLeaveTheLatestState) {
    auto store = makeFileSettingsStore(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                store->set("thread." + std::to_string(t), i);
        });
    for (auto& thread : threads)
        thread.join();
    auto reopened = makeFileSettingsStore(file);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reopened->integer("thread." + std::to_string(t), -1), 49);
}

TEST(SettingsStore, defaultPathFollowsXdgConfigHome) {
    struct Case {
        const char* xdg; // nullptr: unset
        const char* expected;
    };
    const Case cases[] = {
        {"/xdg", "/xdg/Tavrix/settings.json"},
        {nullptr, "/home/u/.config/Tavrix/settings.json"},
        {"", "/home/u/.config/Tavrix/settings.json"},
        {"relative/config", "/home/u/.config/Tavrix/settings.json"},
    };
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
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
    restore("HOME", savedHome);
    restore("XDG_CONFIG_HOME", savedXdg);
}

// MARK: - Crash safety

namespace {

/// A settings_writer child writing to one file; killed when dropped.
class Writer {
public:
    explicit Writer(const fs::path& file) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string program = std::string(TAVRIX_TEST_HELPERS) + "/settings_writer";
        std::string target = file.string();
        char* argv[] = {program.data(), target.data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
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
        return ::poll(&p, 1, 20000) == 1 && ::read(out_, text, 5) == 5 && std::string_view(text) == "ready";
    }

    void kill() {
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
    auto text = contents(file);
    auto parsed = parseSettingsDocument(text);
    if (!parsed) return ::testing::AssertionFailure() << "unparsable file of " << text.size() << " bytes";
    auto payload = parsed->find("payload");
    if (payload == parsed->end() || !payload->second.is_string()) return ::testing::AssertionFailure() << "no payload";
    auto value = payload->second.get<std::string>();
    if (value != std::string(64 * 1024, 'a') && value != std::string(64 * 1024, 'b'))
        return ::testing::AssertionFailure() << "torn payload of " << value.size() << " bytes";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(SettingsStoreFile, killedWriterLeavesOldOrNewFile) {
    makeFileSettingsStore(file)->set("payload", std::string(64 * 1024, 'a'));
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        Writer writer(file);
        ASSERT_TRUE(writer.ready());
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        writer.kill();
        ASSERT_TRUE(holdsAWholePayload(file));
    }
}

TEST_F(SettingsStoreFile, racingWriterProcessesNeverTearTheFile) {
    makeFileSettingsStore(file)->set("payload", std::string(64 * 1024, 'a'));
    Writer first(file), second(file);
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    int reads = 0;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(holdsAWholePayload(file)) << "read " << reads;
        ++reads;
    }
    first.kill();
    second.kill();
    EXPECT_TRUE(holdsAWholePayload(file));
}
