// Every file the app writes, with a symbolic link at its path: the link is followed only into a file of this
// user's that holds what the app keeps there; any other file it leads to is left exactly as it was.

#include "Support/FakeAudioSystem.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Audio/AudioRouteLedger.hpp"
#include "TavrixKit/Audio/AudioRouter.hpp"
#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/History/HistoryTestSupport.hpp"
#include "TavrixKit/History/SQLite.hpp"
#include "TavrixKit/Platform/Linux/LinuxLoginItem.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/SafeFiles.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

constexpr double kTen = 1'748'858'400;
// Serves as both user and group id in the chown calls, which need root.
constexpr uid_t kOtherUser = 65534;

// A file that cannot be opened yields an empty text. Reading opens the file, which an OpenWatch on
// it would record, so call this before a watch begins or after its events are read.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, std::string_view text, mode_t mode = 0600) {
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before chmod sets the exact mode, whatever the umask was.
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

/// Everything under `folder`, as the kernel sees it: each name with its kind, mode, owner, size, content and link.
std::map<std::string, std::string> tree(const fs::path& folder) {
    std::map<std::string, std::string> found;
    std::error_code ec;
    // Links to folders are listed but not entered, and a missing folder gives an empty map instead
    // of an exception.
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        std::string about = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                            std::to_string(st.st_size) + " " + std::to_string(st.st_nlink);
        // Only regular files are read for their content; opening a FIFO here would block until
        // something opened its other end.
        if (S_ISREG(st.st_mode)) about += " " + std::to_string(std::hash<std::string>{}(contents(it->path())));
        if (S_ISLNK(st.st_mode)) about += " -> " + fs::read_symlink(it->path()).string();
        found[fs::relative(it->path(), folder).string()] = about;
    }
    return found;
}

/// Watches a file for being opened at all (a look through O_PATH is no opening) or written to.
class OpenWatch {
public:
    // Non-blocking, so that the read loop in events() ends once the queue is empty instead of
    // waiting for the next event.
    explicit OpenWatch(const fs::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_MODIFY | IN_ATTRIB);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    /// What happened to the file since the watch began: "open", "modify", "attrib", or "" for nothing.
    std::string events() {
        std::string seen;
        alignas(inotify_event) char buffer[4096];
        // One read can return several events, and reading takes them off the queue, so a second
        // call reports only what happened since the first.
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) seen += "open ";
                if (event->mask & IN_MODIFY) seen += "modify ";
                if (event->mask & IN_ATTRIB) seen += "attrib ";
                // Events vary in length: the header is followed by `len` bytes of name, and the
                // next event starts after both.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return seen;
    }

private:
    int fd_;
};

/// One file the app writes, reached through the public interface of what writes it.
struct Writer {
    const char* name;
    fs::path where; ///< relative to the user's folders
    /// Makes a file at `target` that this writer could have written.
    std::function<void(const fs::path& target)> makeOwn;
    /// Makes a file of the user's at `target`, of the same format but not the app's.
    std::function<void(const fs::path& target)> makeUsers;
    /// Writes the file at `file` as the app does; what the writer says about it (empty: nothing wrong).
    std::function<std::string(const fs::path& file)> write;
    /// Whether `target` holds what `write` wrote.
    std::function<bool(const fs::path& target)> written;
    /// Whether `write` can say why it left a file alone (the ledger's mirror has no one to tell).
    bool explains = true;
};

// The volume is a string here. The same value is put into the settings and later looked for in the
// file, so the two must stay identical.
const nlohmann::json kUnreadableAudio = nlohmann::json::parse(R"({"a":{"volume":"loud"}})");

// For each writer, makeOwn and makeUsers must both give well-formed files of its format, so that
// what they hold is the only thing telling them apart.
std::vector<Writer> writers() {
    return {
        {"settings", "Tavrix/settings.json", [](const fs::path& target) { writeFile(target, "{\"kept\": 1}\n"); },
         [](const fs::path& target) {
             writeFile(target, "{\n  \"name\": \"my-project\",\n  \"version\": \"1.0.0\"\n}\n");
         },
         [](const fs::path& file) {
             FileSettingsOptions options;
             options.log = [](const std::string&) {};
             // Neither "name" nor "version" from the user's file passes this test, while "kept"
             // from our own file does.
             options.ownKey = [](std::string_view key) { return key == "kept" || key == "new"; };
             auto store = makeFileSettingsStore(file, options);
             store->set("new", 2);
             store->flush();
             return store->status();
         },
         [](const fs::path& target) {
             // Both keys are required: "new" shows that the write went through the link, and
             // "kept" that the earlier content was merged and not replaced.
             return parseSettingsDocument(contents(target)) == SettingsMap{{"kept", 1}, {"new", 2}};
         }},
        {"history", "Tavrix/history.sqlite",
         [](const fs::path& target) {
             // The store itself creates the file, so the test needs no copy of its schema.
             HistoryStore store(target);
             store.flush().get();
         },
         [](const fs::path& target) {
             sqlite::Database db(target.string());
             // A failed ASSERT leaves only this lambda; the failure is recorded, but the calling
             // test goes on.
             ASSERT_TRUE(db.execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
             ASSERT_TRUE(db.execute("INSERT INTO notes (text) VALUES ('buy milk')"));
         },
         [](const fs::path& file) {
             HistoryStore store(file);
             // Waiting on the future has the sample dealt with before the status is read.
             store.record(test::lightSnapshot(kTen, 0.5), std::nullopt).get();
             store.flush().get();
             auto status = store.status();
             // The prefix keeps the answer non-empty when the store is not recording, even if its
             // status text is empty; an empty answer would count as success.
             return status.state == HistoryStatus::State::recording ? status.text : "off: " + status.text;
         },
         [](const fs::path& target) {
             HistoryStore store(target);
             // Opens the target directly, not through the link, and asks for a report 120 seconds
             // after the sample. With a single sample of 0.5 the average is exactly 0.5, so
             // comparing with == works.
             auto report = store.report(1, wallTimeFromSeconds1970(kTen + 120)).get();
             return store.status().state == HistoryStatus::State::recording && report.averageCPU == 0.5;
         }},
        {"autostart entry", "autostart/tavrix.desktop",
         [](const fs::path& target) {
             // The program path differs from the one `write` uses, so an entry left untouched
             // cannot pass for a written one.
             writeFile(target, platform::LinuxLoginItem::entryText("/usr/local/bin/tavrix"), 0644);
         },
         [](const fs::path& target) {
             writeFile(target, "[Desktop Entry]\nType=Application\nName=Notes\nExec=/usr/bin/notes --hidden\n", 0644);
         },
         [](const fs::path& file) {
             // The login item is given only the folder and picks the file name itself, so `where`
             // must end in the name it uses.
             platform::LinuxLoginItem item(file.parent_path(), "/opt/tavrix/bin/tavrix");
             return item.setEnabled(true) ? std::string() : std::string("refused");
         },
         [](const fs::path& target) {
             return contents(target) == platform::LinuxLoginItem::entryText("/opt/tavrix/bin/tavrix");
         },
         false},
        {"route ledger mirror", "runtime/Tavrix/audio-routes.json",
         [](const fs::path& target) { writeFile(target, R"({"streams":[],"memories":[]})"); },
         [](const fs::path& target) { writeFile(target, R"({"name": "my-project", "streams": 3})"); },
         [](const fs::path& file) {
             test::FakeAudioSystem audio;
             AudioRouteLedger ledger(audio, file);
             // The leading 7 is the key that `written` looks for among the decoded streams.
             platform::PlaybackStream stream{7, 3, 1, true, {0.8, 0.8}, false, {}};
             ledger.claim(ledger.newRoute(), stream, "speakers", true);
             return std::string();
         },
         [](const fs::path& target) {
             // With exceptions turned off, text that is not JSON gives a discarded value instead
             // of throwing, so a bad file fails the check and does not end the test.
             auto record = AudioRouteLedger::decode(nlohmann::json::parse(contents(target), nullptr, false));
             return record && record->streams.size() == 1 && record->streams.contains(7);
         },
         false},
        {"unreadable sound settings", "Tavrix/appAudioSettings.unreadable.json",
         [](const fs::path& target) { writeFile(target, "{\"appAudioSettings\": [1]}\n"); },
         [](const fs::path& target) {
             writeFile(target, R"({"name": "my-project", "private": true, "scripts": {"build": "make"}})");
         },
         [](const fs::path& file) {
             test::FakeAudioSystem audio;
             test::VirtualScheduler scheduler;
             auto settings = makeMemorySettingsStore();
             // The value must be in the settings before the router is built, because constructing
             // the router is all this writer does to get the file written.
             settings->set(AudioRouter::kSettingsKey, kUnreadableAudio);
             AudioRouter::Environment env{audio, scheduler, *settings};
             env.permission = [] { return AudioRouter::Status::granted; };
             env.requestPermission = [](std::function<void(bool)> done) { done(false); };
             env.unreadableFile = file;
             // Declared before the router, like the settings, audio and scheduler, so that it
             // outlives the router whose log callback refers to it.
             std::string said;
             env.log = [&](const std::string& line) {
                 // Other log lines are ignored; otherwise an ordinary message would look like a
                 // complaint when the link leads to our own file.
                 if (line.find("not kept") != std::string::npos) said = line;
             };
             AudioRouter router(std::move(env));
             return said;
         },
         [](const fs::path& target) {
             return nlohmann::json::parse(contents(target), nullptr, false) ==
                    nlohmann::json{{AudioRouter::kSettingsKey, kUnreadableAudio}};
         }},
    };
}

class OwnFileLinks : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrix-links-XXXXXX").string();
        // mkdtemp replaces the X's in place, hence the writable buffer; `root` is set only once
        // the folder exists.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    // remove_all deletes links themselves and not what they lead to, so targets outside the
    // folder, such as /dev/null, stay.
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

} // namespace

// Runs each of the 5 writers against each of the 8 link targets, 40 pairs in all, of which the 5
// with another user's file need root. Every pair starts from an empty root, takes snapshots, lets
// the writer work once through the link and then compares.
TEST_F(OwnFileLinks, areFollowedOnlyIntoAFileOfOursAndLeaveEveryOtherTargetAsItWas) {
    struct Case {
        const char* name;
        /// Makes the file the link leads to (in the decoys' folder, or "dotfiles" for ours); the link's target.
        std::function<fs::path(const Writer&, const fs::path& decoys, const fs::path& dotfiles)> arrange;
        // Searched for as a regular expression anywhere in the message, so "a|b" accepts either
        // wording.
        const char* reason; ///< what the writer says, as a pattern; null: the link is written through
        bool asRoot = false;
    };
    auto name = [](const Writer& w) { return fs::path(w.where).filename(); };
    const Case cases[] = {
        {"another user's file",
         [&](const Writer& w, const fs::path& decoys, const fs::path&) {
             auto target = decoys / name(w);
             // The content is what the writer would accept, which leaves the owner as the reason
             // to refuse it.
             w.makeOwn(target);
             EXPECT_EQ(::chown(target.c_str(), kOtherUser, kOtherUser), 0);
             return target;
         },
         "belongs to another user", true},
        {"a FIFO",
         [&](const Writer& w, const fs::path& decoys, const fs::path&) {
             auto target = decoys / name(w);
             EXPECT_EQ(::mkfifo(target.c_str(), 0644), 0);
             return target;
         },
         "not a regular file"},
        {"a device", [](const Writer&, const fs::path&, const fs::path&) { return fs::path("/dev/null"); },
         "not a regular file"},
        {"a file of the user's in the same format that is not ours",
         [&](const Writer& w, const fs::path& decoys, const fs::path&) {
             auto target = decoys / name(w);
             w.makeUsers(target);
             return target;
         },
         "does not hold what"},
        {"a file of ours that is something else",
         [&](const Writer& w, const fs::path& decoys, const fs::path&) {
             auto target = decoys / name(w);
             // This text is neither JSON, nor a SQLite database, nor a desktop entry, so it fits
             // none of the writers.
             writeFile(target, "root:x:0:0:root:/root:/bin/bash\n", 0644);
             return target;
         },
         "does not hold what"},
        {"a 2 MB file of ours",
         [&](const Writer& w, const fs::path& decoys, const fs::path&) {
             auto target = decoys / name(w);
             // That is 2,097,152 bytes that are also in no writer's format, so a writer may refuse
             // the file for its size or for its content.
             writeFile(target, std::string(2 * 1024 * 1024, 'x'));
             return target;
         },
         "too large|does not hold what"},
        {"nothing, in a missing folder",
         [&](const Writer& w, const fs::path& decoys, const fs::path&) { return decoys / "missing" / name(w); },
         "does not exist"},
        {"a file of ours",
         [&](const Writer& w, const fs::path&, const fs::path& dotfiles) {
             // Placed outside the decoys because this file is meant to change, while the decoys
             // must stay the same in this case too.
             auto target = dotfiles / name(w);
             w.makeOwn(target);
             return target;
         },
         nullptr},
    };
    for (const auto& writer : writers()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + " linked to " + c.name);
            if (c.asRoot && ::geteuid() != 0) continue; // only root can give a file away
            const auto folders = root / "home", decoys = root / "decoys", dotfiles = root / "dotfiles";
            for (const auto& f : {decoys, dotfiles})
                fs::create_directories(f);
            const auto file = folders / writer.where;
            fs::create_directories(file.parent_path());
            // Climbs from the file's folder up to but not including root, giving each folder mode
            // 0700 whatever the umask. For "runtime/Tavrix/audio-routes.json" that is
            // home/runtime/Tavrix, home/runtime and home. The loop ends only because the file lies
            // below root.
            for (auto f = file.parent_path(); f != root; f = f.parent_path())
                fs::permissions(f, fs::perms::owner_all, fs::perm_options::replace);
            const auto target = c.arrange(writer, decoys, dotfiles);
            fs::create_symlink(target, file);
            // The mode includes the file type, so the later comparison notices /dev/null being
            // replaced by a regular file as well as having its permissions changed.
            struct stat device {};
            ::stat("/dev/null", &device);
            // Taken before the watch begins, since tree() opens regular files to hash them and the
            // watch would report that.
            const auto decoysBefore = tree(decoys), foldersBefore = tree(folders);
            // A FIFO is never opened, not even to be looked at; a decoy file is never written to.
            struct stat targetInfo {};
            const bool fifo = ::lstat(target.c_str(), &targetInfo) == 0 && S_ISFIFO(targetInfo.st_mode);
            // Filled with emplace, which builds the watch in place; its destructor closes the
            // descriptor, so there must be just one owner.
            std::optional<OpenWatch> watch;
            // Our own file is left out because it may be written, /dev/null because other
            // processes use it, and the dangling target because there is nothing to watch.
            if (c.reason && target.parent_path() == decoys && fs::exists(fs::symlink_status(target)))
                watch.emplace(target);

            const std::string said = writer.write(file);

            if (watch) {
                const auto events = watch->events();
                if (fifo) {
                    EXPECT_EQ(events, "");
                } else {
                    // Opening is allowed here, since a writer may have to read a file to judge it.
                    // A write shows even if it puts the same bytes back, which the snapshots would
                    // miss.
                    EXPECT_EQ(events.find("modify"), std::string::npos) << events;
                }
            }

            // Renaming a new file over the path would replace the link with a regular file, even
            // if the content came out right.
            EXPECT_TRUE(fs::is_symlink(file));
            // read_symlink throws on anything but a link, which would end the test before the
            // remaining pairs ran.
            if (fs::is_symlink(file)) {
                EXPECT_EQ(fs::read_symlink(file), target);
            }
            if (c.reason) {
                EXPECT_EQ(tree(decoys), decoysBefore);
                EXPECT_EQ(tree(folders), foldersBefore); // nothing kept aside or left beside the link either
                struct stat after {};
                ::stat("/dev/null", &after);
                EXPECT_EQ(after.st_mode, device.st_mode);
                // Writers that cannot explain are still held to the unchanged snapshots above.
                if (writer.explains) {
                    EXPECT_TRUE(std::regex_search(said, std::regex(c.reason))) << said;
                }
            } else {
                // This holds for all writers, including those with `explains` false, so `write`
                // must return an empty text on success.
                EXPECT_EQ(said, "");
                EXPECT_TRUE(writer.written(target));
                EXPECT_EQ(tree(decoys), decoysBefore);
            }
            // Without this, the next case of the same writer would find the link already there and
            // create_symlink would throw.
            fs::remove_all(root);
            fs::create_directories(root);
        }
    }
}

// Here the link is the folder holding the file and not the file itself: for
// "autostart/tavrix.desktop", home/autostart leads to the decoy.
TEST_F(OwnFileLinks, ourFolderLinkedToAnotherUsersFolderGetsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
    for (const auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const auto file = root / "home" / writer.where, decoy = root / "decoy";
        fs::create_directories(decoy);
        ASSERT_EQ(::chown(decoy.c_str(), kOtherUser, kOtherUser), 0);
        // Stops one level above the file's folder, because that last name has to be free for the
        // link.
        fs::create_directories(file.parent_path().parent_path());
        fs::create_symlink(decoy, file.parent_path());

        // The answer is not looked at. Root may write to the other user's folder as far as
        // permissions go, so it stays empty only if the writer itself holds back.
        writer.write(file);

        EXPECT_TRUE(fs::is_empty(decoy));
        fs::remove_all(root);
        fs::create_directories(root);
    }
}

TEST_F(OwnFileLinks, aFileReaderNeverOpensWhatIsNotARegularFile) {
    const auto fifo = root / "fifo", socket = root / "socket", link = root / "link", file = root / "file";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    // Binding is what creates the socket's name in the folder; no listen or connection is needed
    // for the path to count as a socket.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    writeFile(file, "text");
    struct Case {
        fs::path path;
        // The FIFO appears both directly and through a link, so following a link must not skip the
        // check of the file's kind.
        fs::path linkTo; ///< non-empty: read through a link to this
        FileRead::Outcome outcome;
    } cases[] = {
        {fifo, {}, FileRead::Outcome::notRegular},       {fifo, fifo, FileRead::Outcome::notRegular},
        {socket, {}, FileRead::Outcome::notRegular},     {"/dev/null", {}, FileRead::Outcome::notRegular},
        {root, {}, FileRead::Outcome::notRegular},       {file, file, FileRead::Outcome::read},
        {root / "none", {}, FileRead::Outcome::missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string() + (c.linkTo.empty() ? "" : " through a link"));
        // Removes the link of the previous case and not its target; it does nothing when there is
        // none, and create_symlink needs the name free.
        fs::remove(link);
        if (!c.linkTo.empty()) fs::create_symlink(c.linkTo, link);
        std::optional<OpenWatch> watch;
        // The watch sits on the FIFO itself, so an opening through the link would be seen as well.
        if (c.path == fifo) watch.emplace(fifo);
        // The limit of 1024 is well above the 4 bytes of "text", so size plays no part in the
        // outcome.
        auto read = readWholeFile(FileCalls::system(), c.linkTo.empty() ? c.path : link, 1024);
        EXPECT_EQ(read.outcome, c.outcome);
        if (c.outcome == FileRead::Outcome::read) {
            EXPECT_EQ(read.text, "text");
        }
        if (watch) {
            EXPECT_EQ(watch->events(), ""); // looked at, never opened
        }
    }
    ::close(listener);
}
