/*
 * Tests the open-at-login setting from the file on disk up to the switch that shows it. The tests
 * that drive LinuxLoginItem directly write, read and remove an entry in an autostart folder inside
 * a temporary home. The tests of LoginItemSwitch install a backend and a runner that puts jobs on
 * a thread, ask the switch to read or change the state, and pump events until it has settled. The
 * backend is set statically and so shared between switches, which is why those tests set it back
 * to null before their backend object goes away.
 */
#include "QmlHarness.hpp"
#include "Settings/LoginItemSwitch.hpp"
#include "Support/FakeLoginItem.hpp"
#include "TavrixKit/Platform/Linux/LinuxLoginItem.hpp"
#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrix;
using namespace tavrix::app;
using platform::LinuxLoginItem;
namespace fs = std::filesystem;

namespace {

// A fresh folder for one test, removed with its contents when the object goes out of scope.
struct TempFolder {
    TempFolder() {
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable buffer
        // and not a temporary path's c_str().
        std::string pattern = (fs::temp_directory_path() / "tavrix-login-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // Owner rights come back before the removal, because a test may leave autostart read-only
        // and nothing can be unlinked from a folder without write permission. The error_code
        // overloads keep the destructor from throwing, also when autostart was never made.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::permissions(path / "autostart", fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// A file that cannot be opened gives an empty string. Links are followed, so a link's target is
// what gets read.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the text is there for whatever
// reads the file next. The folder has to exist already.
void write(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

/// The program a launcher would start from an Exec= value: the first argument with its quoting removed,
/// and %% read as %.
std::string programOf(const std::string& fileText) {
    // Text that does not parse gives an empty program, which matches none of the paths under test.
    auto keys = parseDesktopEntry(fileText);
    if (!keys) return {};
    std::string program = execProgram(keys->exec);
    std::string out;
    for (std::size_t i = 0; i < program.size(); ++i) {
        out += program[i];
        // Steps over the second sign of a pair: "/x/100%%/t" comes out as "/x/100%/t", while a
        // lone % is copied as it is.
        if (program[i] == '%' && i + 1 < program.size() && program[i + 1] == '%') ++i;
    }
    return out;
}

/// Runs each job on its own thread, as the app's worker does.
void onAThread(std::function<void()> job) {
    std::thread(std::move(job)).detach();
}

// Gives up after 200 rounds and returns false, so a switch that never settles fails its test
// instead of hanging it. Pumping lets an answer from the worker thread reach the switch.
bool waitSettled(LoginItemSwitch& s) {
    for (int i = 0; i < 200 && !s.settled(); ++i)
        test::pump(5);
    return s.settled();
}

} // namespace

TEST(SettingsWindowLoginItem, autostartEntryRoundTripsAndIsRemovedWhenOff) {
    TempFolder home;
    LinuxLoginItem item(home.path / "autostart", "/opt/Tavrix/bin/tavrix");
    // The autostart folder does not exist yet. That has to read as off, and turning the item on
    // has to create the folder.
    EXPECT_FALSE(item.enabled());
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.enabled());
    const std::string text = slurp(item.file());
    EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nName=Tavrix\nExec=\"/opt/Tavrix/bin/tavrix\"\n");
    struct stat st {};
    ASSERT_EQ(stat(item.file().c_str(), &st), 0);
    // st_mode also carries the file type, so the mask keeps just the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path / "autostart"), fs::directory_iterator()), 1);

    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(fs::exists(item.file()));
    EXPECT_FALSE(item.enabled());
    EXPECT_TRUE(item.setEnabled(false)); // already off
}

TEST(SettingsWindowLoginItem, awkwardProgramPathsStillStartThatProgram) {
    // These paths hold characters that mean something in an Exec value or to a shell: spaces,
    // quotes, a backtick, a dollar sign, backslashes, percent signs and a semicolon.
    for (std::string program : {"/home/a b/tavrix", "/opt/\"q\"/tav`rix", "/x/$HOME/t", "/x/back\\slash/t",
                                "/x/100%/t %f", "/x/it's/t;rm -rf"}) {
        TempFolder home;
        LinuxLoginItem item(home.path / "autostart", program);
        ASSERT_TRUE(item.setEnabled(true)) << program;
        // Compares what a launcher would start, not how the value is spelled, so a different but
        // equivalent quoting would still pass.
        EXPECT_EQ(programOf(slurp(item.file())), program) << LinuxLoginItem::execValue(program);
        EXPECT_TRUE(item.enabled());
    }
    // The one backslash at the end becomes four: it is doubled once inside the quoted argument and
    // once more by the string escaping of the desktop file. The percent sign is doubled so that it
    // is not read as a field code.
    EXPECT_EQ(LinuxLoginItem::execValue("/a b/%x\\"), "\"/a b/%%x\\\\\\\\\"");
}

TEST(SettingsWindowLoginItem, whatCountsAsEnabled) {
    // The table works on text alone, without a disk. A missing autostart key counts as on, and a
    // key under another group than [Desktop Entry] has no effect.
    struct Case {
        const char* text;
        bool starts;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Tavrix\nExec=tavrix\n", true},
        {"[Desktop Entry]\nType=Application\nExec=tavrix\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nExec=tavrix\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=tavrix\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=tavrix\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Other]\nX-GNOME-Autostart-enabled=false\n[Desktop Entry]\nExec=tavrix\n", true},
        {"just some text\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxLoginItem::startsApp(c.text), c.starts) << c.text;
}

TEST(SettingsWindowLoginItem, aBrokenFileReadsOffAndTheNextOnReplacesItWhole) {
    TempFolder home;
    fs::create_directories(home.path / "autostart");
    LinuxLoginItem item(home.path / "autostart", "/usr/bin/tavrix");
    write(item.file(), "garbage without a group\n");
    EXPECT_FALSE(item.enabled());
    ASSERT_TRUE(item.setEnabled(true));
    // Equality with entryText shows that nothing of the old text survives in front of or behind
    // the new entry.
    EXPECT_EQ(slurp(item.file()), LinuxLoginItem::entryText("/usr/bin/tavrix"));

    // A folder in the file's place, or a FIFO, reads off without blocking.
    fs::remove(item.file());
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
    // blocking open in enabled() would hang the test.
    ASSERT_EQ(mkfifo(item.file().c_str(), 0600), 0);
    EXPECT_FALSE(item.enabled());
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.enabled());
}

TEST(SettingsWindowLoginItem, anUnwritableFolderFailsAndReadsOff) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    TempFolder home;
    fs::create_directories(home.path / "autostart");
    // Read and execute without write: the folder can be listed and entered, but no file can be
    // made in it.
    fs::permissions(home.path / "autostart", fs::perms::owner_read | fs::perms::owner_exec);
    LinuxLoginItem item(home.path / "autostart", "/usr/bin/tavrix");
    EXPECT_FALSE(item.setEnabled(true));
    EXPECT_FALSE(item.enabled());
}

TEST(SettingsWindowLoginItem, switchShowsWhatTheSystemReportsAfterEachRequest) {
    platform::FakeLoginItem fake;
    LoginItemSwitch::setBackend(&fake, onAThread);
    // The last case starts on and has its request for off refused, so the switch must show on: it
    // follows what the backend reports, not what was asked.
    struct Case {
        bool startsOn;
        bool refuse;
        bool request;
        bool shows;
    } cases[] = {
        {false, false, true, true},
        {true, false, false, false},
        {false, true, true, false}, // refused or deferred: the switch goes back off, no message
        {true, true, false, true},
    };
    for (const auto& c : cases) {
        fake.on = c.startsOn;
        fake.refuse = c.refuse;
        LoginItemSwitch view;
        // Called by hand because no QML engine creates this object. The first read of the system's
        // state follows from it.
        view.componentComplete();
        ASSERT_TRUE(waitSettled(view));
        EXPECT_EQ(view.enabled(), c.startsOn);
        view.request(c.request);
        // A request has to count as pending as soon as it returns; the outcome is awaited below.
        EXPECT_FALSE(view.settled());
        ASSERT_TRUE(waitSettled(view));
        EXPECT_EQ(view.enabled(), c.shows) << c.startsOn << c.refuse << c.request;
    }
    LoginItemSwitch::setBackend(nullptr, {});
    LoginItemSwitch none;
    // Without a backend a request has no effect: the switch stays off and is settled at once, so
    // nothing has to be pumped.
    none.request(true);
    EXPECT_FALSE(none.enabled());
    EXPECT_TRUE(none.settled());
}

TEST(SettingsWindowLoginItem, aLinkLeftAloneShowsItsRealStateAndSaysWhy) {
    struct Case {
        const char* name;
        std::string entry; ///< what the link leads to
        bool otherUser;
        bool shows;       ///< the switch's state, before and after a flip
        const char* says; ///< in the problem, after the flip
    } cases[] = {
        {"another program's entry of the user's",
         "[Desktop Entry]\nType=Application\nName=Notes\nExec=/usr/bin/notes\n", false, false,
         "does not hold what Tavrix keeps there"},
        {"another user's entry that starts Tavrix", LinuxLoginItem::entryText("/usr/bin/tavrix"), true, true,
         "belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && geteuid() != 0) continue; // only root can give a file away
        TempFolder home;
        fs::create_directories(home.path / "autostart");
        const auto decoy = home.path / "decoy.desktop";
        write(decoy, c.entry);
        if (c.otherUser) {
            // The test runs as root here, so giving the file any other owner makes it another
            // user's.
            ASSERT_EQ(chown(decoy.c_str(), 65534, 65534), 0);
        }
        LinuxLoginItem item(home.path / "autostart", "/usr/bin/tavrix");
        // The link takes the place of the entry itself, so reading goes through to the decoy while
        // a change would have to touch the link or its target.
        fs::create_symlink(decoy, item.file());
        LoginItemSwitch::setBackend(&item, onAThread);
        LoginItemSwitch view;
        view.componentComplete();
        ASSERT_TRUE(waitSettled(view));
        EXPECT_EQ(view.enabled(), c.shows);
        // Said before the user tries, where the switch is.
        EXPECT_NE(view.problem().toStdString().find(c.says), std::string::npos) << view.problem().toStdString();

        // Asks for the opposite of what is shown. As the link is left alone, the switch must come
        // back to the state it had.
        view.request(!c.shows);
        ASSERT_TRUE(waitSettled(view));
        EXPECT_EQ(view.enabled(), c.shows);
        EXPECT_NE(view.problem().toStdString().find("tavrix.desktop"), std::string::npos);
        EXPECT_NE(view.problem().toStdString().find(c.says), std::string::npos) << view.problem().toStdString();
        // Two ways of going wrong are excluded here: writing through the link into the decoy, and
        // replacing the link with a file.
        EXPECT_EQ(slurp(decoy), c.entry);
        EXPECT_TRUE(fs::is_symlink(item.file()));
        // The item lives for this pass of the loop, so the shared pointer to it is cleared first.
        LoginItemSwitch::setBackend(nullptr, {});
    }
}
