// The Linux rule of whom a process counts under, read end to end from fixture trees: /proc/PID (stat, status,
// cgroup, exe, cmdline) and the desktop files of GNOME, KDE, flatpak, snap and a plain terminal session.

#include "TavrixKit/Readers/AppGrouping.hpp"
#include "TavrixKit/Readers/DesktopEntries.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"

#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using tavrix::AppGrouping;
using tavrix::AppIdentity;
using tavrix::DesktopEntries;
using tavrix::platform::LinuxProcessTable;
using Kind = AppIdentity::Kind;

namespace {

// Each fixture folder stands for the root of a file system, so the paths expected below are
// written as seen from inside it.
std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(TAVRIX_FIXTURES) / "apps" / name;
}

// The folders are given without the root, which the entries put in front when they read. Their
// order matters, as an earlier folder wins over a later one. A null clock leaves the default of
// the options in place; a given one is kept as a pointer and must outlive the entries.
DesktopEntries::Options entriesUnder(const std::filesystem::path& root, const tavrix::Clock* clock = nullptr) {
    DesktopEntries::Options o;
    o.root = root;
    o.dataDirs = {"/home/user/.local/share",
                  "/usr/local/share",
                  "/usr/share",
                  "/home/user/.local/share/flatpak/exports/share",
                  "/var/lib/flatpak/exports/share",
                  "/var/lib/snapd/desktop"};
    o.searchPath = {"/usr/local/bin", "/bin", "/usr/bin", "/snap/bin"};
    if (clock) o.clock = clock;
    return o;
}

// One process of a fixture and whom it should count under. The name is compared for apps only, so
// other rows leave it empty.
struct Expected {
    std::int32_t pid;
    std::string path;
    Kind kind;
    std::string id; ///< for apps: the desktop file
    std::string name;
};

// Reads every listed pid of one fixture through a process table and compares path, kind and id.
// The table and the name check below share the same desktop entries, so an id the table gives can
// be looked up again.
void expectCase(const std::string& name, const std::vector<Expected>& expected) {
    auto root = fixture(name);
    auto entries = std::make_shared<DesktopEntries>(entriesUnder(root));
    LinuxProcessTable table({root, 1000u, entries, false});
    for (const Expected& e : expected) {
        SCOPED_TRACE(name + " pid " + std::to_string(e.pid));
        auto origin = table.origin(e.pid);
        // A failed ASSERT returns from this helper only: the remaining pids are skipped, but the
        // calling test goes on.
        ASSERT_TRUE(origin);
        ASSERT_TRUE(origin->app);
        EXPECT_EQ(origin->path, e.path);
        EXPECT_EQ(origin->app->kind, e.kind);
        EXPECT_EQ(origin->app->id, e.id);
        if (e.kind == Kind::app) {
            // The id is the full path of the desktop file, while byId takes the file name. That
            // fits entries lying directly in an applications folder; one in a subfolder has a
            // longer id, such as kde4-c.
            auto* entry = entries->byId(std::filesystem::path(e.id).filename().string());
            ASSERT_NE(entry, nullptr);
            // Format characters are taken out first, so that a name containing them still equals
            // the plain text in the table.
            EXPECT_EQ(AppGrouping::removingFormatCharacters(entry->name), e.name);
        }
    }
}

const std::string kApps = "/usr/share/applications/";

} // namespace

// The scope decides before the executable does: the image loader at pid 4250 has a path of its own
// and still counts under the text editor. The shell of the desktop is a tool, named after its
// executable.
TEST(LinuxAppIdentity, gnomeScopesAndDBusActivatedServices) {
    expectCase(
        "gnome",
        {
            {4242, "/usr/bin/gnome-text-editor", Kind::app, kApps + "org.gnome.TextEditor.desktop", "Text Editor"},
            // A child with another executable inherits its app's scope.
            {4250, "/usr/libexec/glycin-loaders/1+/glycin-svg", Kind::app, kApps + "org.gnome.TextEditor.desktop",
             "Text Editor"},
            // The id's "-" is escaped in the unit name.
            {5000, "/usr/lib/firefox-esr/firefox-esr", Kind::app, kApps + "firefox-esr.desktop", "Firefox ESR"},
            {5100, "/usr/lib/firefox-esr/firefox-esr", Kind::app, kApps + "firefox-esr.desktop", "Firefox ESR"},
            {6000, "/usr/bin/nautilus", Kind::app, kApps + "org.gnome.Nautilus.desktop", "Files"},
            {6100, "/usr/bin/gnome-shell", Kind::tool, "gnome-shell", ""},
        });
}

// A terminal is the exception to inheriting a scope. Konsole itself is an app, but bash and python
// below it become tools, so that a long build or script is not charged to the terminal.
TEST(LinuxAppIdentity, kdeScopesServicesAndATerminalsChildren) {
    expectCase("kde", {
                          {7000, "/usr/bin/dolphin", Kind::app, kApps + "org.kde.dolphin.desktop", "Dolphin"},
                          {7100, "/usr/bin/kate", Kind::app, kApps + "org.kde.kate.desktop", "Kate"},
                          {7200, "/usr/bin/konsole", Kind::app, kApps + "org.kde.konsole.desktop", "Konsole"},
                          // What runs inside the terminal is the user's, not the terminal's.
                          {7201, "/usr/bin/bash", Kind::tool, "bash", ""},
                          {7202, "/usr/bin/python3.11", Kind::tool, "python3.11", ""},
                          {7300, "/usr/bin/plasmashell", Kind::tool, "plasmashell", ""},
                      });
}

// The sandbox launcher and the browser inside it count under one entry, although
// /app/lib/firefox/firefox is a path that exists only within the sandbox. The id also tells the
// system-wide installation from the user's own, since it keeps the folder in which the entry was
// found.
TEST(LinuxAppIdentity, flatpakScopes) {
    const std::string system = "/var/lib/flatpak/exports/share/applications/";
    const std::string user = "/home/user/.local/share/flatpak/exports/share/applications/";
    expectCase("flatpak",
               {
                   {8000, "/usr/bin/bwrap", Kind::app, system + "org.mozilla.firefox.desktop", "Firefox"},
                   {8002, "/app/lib/firefox/firefox", Kind::app, system + "org.mozilla.firefox.desktop", "Firefox"},
                   {8100, "/app/bin/notes", Kind::app, user + "com.example.Notes.desktop", "Notes"},
                   {8200, "/usr/libexec/flatpak-session-helper", Kind::tool, "flatpak-session-helper", ""},
                   // The launcher in the entries' Exec= is no app of its own.
                   {8300, "/usr/bin/flatpak", Kind::tool, "flatpak", ""},
               });
}

// Desktop files of snaps are named after the snap and the app, joined by an underscore, as in
// firefox_firefox. The snapd daemon is the system, while the snap command run by the user is a
// tool.
TEST(LinuxAppIdentity, snapScopes) {
    const std::string snaps = "/var/lib/snapd/desktop/applications/";
    expectCase("snap", {
                           {9000, "/snap/firefox/4000/usr/lib/firefox/firefox", Kind::app,
                            snaps + "firefox_firefox.desktop", "Firefox"},
                           {9001, "/snap/firefox/4000/usr/lib/firefox/firefox", Kind::app,
                            snaps + "firefox_firefox.desktop", "Firefox"},
                           {9100, "/snap/code/150/usr/share/code/code", Kind::app,
                            snaps + "code_code-url-handler.desktop", "Code - URL Handler"},
                           {9200, "/usr/lib/snapd/snapd", Kind::system, "Linux System", ""},
                           {9300, "/usr/bin/snap", Kind::tool, "snap", ""},
                       });
}

// Identity follows each process's own program here, not its parent: Firefox is an app even though
// the shell that started it is a tool.
TEST(LinuxAppIdentity, plainTerminalSession) {
    expectCase("terminal",
               {
                   // The terminal is an app through the program its entry starts...
                   {3000, "/usr/bin/xterm", Kind::app, kApps + "debian-xterm.desktop", "XTerm"},
                   // ...and what runs in it are tools.
                   {3001, "/usr/bin/bash", Kind::tool, "bash", ""},
                   // An entry for a terminal program claims no process.
                   {3002, "/usr/bin/vim.basic", Kind::tool, "vim.basic", ""},
                   {3003, "/usr/bin/make", Kind::tool, "make", ""},
                   // Started from the shell, through /bin → usr/bin and a relative link.
                   {3004, "/usr/lib/firefox-esr/firefox-esr", Kind::app, kApps + "firefox-esr.desktop", "Firefox ESR"},
                   // A replaced executable keeps its identity.
                   {3005, "/home/user/bin/mytool", Kind::tool, "mytool", ""},
                   // A zombie has no executable and no arguments.
                   {3006, "[sh]", Kind::tool, "[sh]", ""},
                   {3007, "/usr/bin/python3.11", Kind::tool, "python3.11", ""},
               });
}

// The path alone does not make a process part of the system: systemd at pid 800 and my-tool are
// tools, while cron and pid 1 are the system. Kernel threads have no executable, so their path is
// the name in brackets.
TEST(LinuxAppIdentity, kernelThreadsServicesAndOtherUsersAreTheSystem) {
    const AppIdentity system = AppIdentity::system();
    expectCase("system", {
                             {1, "/sbin/init", system.kind, system.id, ""},
                             {2, "[kthreadd]", system.kind, system.id, ""},
                             {57, "[kworker/0:1-events]", system.kind, system.id, ""},
                             {600, "/usr/sbin/cron", system.kind, system.id, ""},
                             // Another user's: argv[0] is not absolute, so the name in brackets.
                             {700, "[bash]", system.kind, system.id, ""},
                             {800, "/usr/lib/systemd/systemd", Kind::tool, "systemd", ""},
                             {900, "/opt/mytool/2.1.0/bin/my-tool", Kind::tool, "my-tool", ""},
                         });
}

// Lists the desktop ids a unit name may stand for, in the order they are to be tried. For
// app-gnome-org.gnome.Terminal-4242.scope the first guess drops both the launcher "gnome" and the
// number; the later ones put back the launcher, then the number, then both. Snap units go the
// other way, from the longest id to the shortest, cutting one hyphenated part at a time. An
// instance after "@" is dropped, and \x2d becomes "-".
TEST(LinuxAppIdentity, unitNamesGiveDesktopIds) {
    struct Case {
        const char* unit;
        std::vector<std::string> ids;
    } cases[] = {
        {"app-gnome-org.gnome.Terminal-4242.scope",
         {"org.gnome.Terminal", "gnome-org.gnome.Terminal", "org.gnome.Terminal-4242",
          "gnome-org.gnome.Terminal-4242"}},
        {"app-org.kde.konsole-0f9e8d7c.scope", {"org.kde.konsole", "org.kde.konsole-0f9e8d7c"}},
        {"app-flatpak-org.mozilla.firefox-8000.scope",
         {"org.mozilla.firefox", "flatpak-org.mozilla.firefox", "org.mozilla.firefox-8000",
          "flatpak-org.mozilla.firefox-8000"}},
        {"app-gnome-firefox\\x2desr-5000.scope",
         {"firefox-esr", "gnome-firefox-esr", "firefox-esr-5000", "gnome-firefox-esr-5000"}},
        {"app-org.kde.kate@1a2b3c.service", {"org.kde.kate"}},
        {"app-kde-org.kde.kate.service", {"org.kde.kate", "kde-org.kde.kate"}},
        {"dbus-:1.2-org.gnome.Nautilus@0.service", {"org.gnome.Nautilus"}},
        {"snap.firefox.firefox-2b6f1a0e-5a1c.scope",
         {"firefox_firefox-2b6f1a0e-5a1c", "firefox_firefox-2b6f1a0e", "firefox_firefox"}},
        {"snap.code.code-url-handler.service", {"code_code-url-handler", "code_code-url", "code_code"}},
        {"gnome-launched-firefox.desktop-1234.scope", {"firefox"}},
        {"vte-spawn-9a1b.scope", {}},
        {"session-2.scope", {}},
        {"app.slice", {}},
        {"app-.scope", {}},
        {"snap..scope", {}},
    };
    // Vectors are compared element by element, so a right set of ids in the wrong order fails too.
    for (auto& c : cases)
        EXPECT_EQ(AppGrouping::appIds(c.unit), c.ids) << c.unit;
}

TEST(DesktopEntries, earlierFoldersWinAndHiddenEntriesMaskLaterOnes) {
    // The process id keeps test runs at the same time apart, and clearing the folder first removes
    // what an earlier run with the same id may have left.
    auto dir = std::filesystem::temp_directory_path() / ("tavrix-desktop-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // The stream is a temporary, closed at the end of its statement, so the text is on disk before
    // any entry is read.
    auto write = [&](const std::string& relative, const std::string& text) {
        auto p = dir / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    };
    write("home/.local/share/applications/a.desktop", "[Desktop Entry]\nType=Application\nName=Mine\n");
    write("usr/share/applications/a.desktop", "[Desktop Entry]\nType=Application\nName=Theirs\n");
    // Hidden in the user's folder, this entry also masks the visible b.desktop in /usr/share, so b
    // is not found at all.
    write("home/.local/share/applications/b.desktop", "[Desktop Entry]\nType=Application\nName=B\nHidden=true\n");
    write("usr/share/applications/b.desktop", "[Desktop Entry]\nType=Application\nName=B\n");
    // A subfolder becomes part of the id, joined by a hyphen: kde4/c.desktop is kde4-c.
    write("usr/share/applications/kde4/c.desktop", "[Desktop Entry]\nType=Application\nName=C\n");
    write("usr/share/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=L\n");

    tavrix::test::VirtualClock clock;
    DesktopEntries::Options o;
    o.root = dir;
    o.dataDirs = {"/home/.local/share", "/usr/share"};
    o.clock = &clock;
    DesktopEntries entries(o);
    ASSERT_NE(entries.byId("a"), nullptr);
    EXPECT_EQ(entries.byId("a.desktop")->name, "Mine");
    // The file is reported as seen from the root, without the temporary folder in front.
    EXPECT_EQ(entries.byId("a")->file, "/home/.local/share/applications/a.desktop");
    EXPECT_EQ(entries.byId("b"), nullptr);
    ASSERT_NE(entries.byId("kde4-c"), nullptr);
    EXPECT_EQ(entries.byId("link"), nullptr);

    // A new file is seen once the folder's change is checked, not before the interval has passed.
    write("usr/share/applications/d.desktop", "[Desktop Entry]\nType=Application\nName=D\n");
    // The folder's time is moved ahead explicitly, because adding a file so soon after the first
    // scan could leave it unchanged on a file system with coarse times, and the change would go
    // unseen.
    std::filesystem::last_write_time(dir / "usr/share/applications",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_FALSE(entries.refreshIfDue());
    EXPECT_EQ(entries.byId("d"), nullptr);
    // Only the virtual clock has to pass the interval, so the test does not wait.
    clock.advance(5.0);
    EXPECT_TRUE(entries.refreshIfDue());
    EXPECT_NE(entries.byId("d"), nullptr);
    clock.advance(5.0);
    EXPECT_FALSE(entries.refreshIfDue()); // nothing changed since
    std::filesystem::remove_all(dir);
}

// Only the [Desktop Entry] group counts, so the names in the groups before and after it are
// ignored. Within it the first plain Name wins over a later one, Name[fr] is not taken for it, and
// \s stands for a space.
TEST(DesktopEntries, parsingKeysAndExecPrograms) {
    auto keys =
        tavrix::parseDesktopEntry("# comment\n[Desktop Action new]\nName=Wrong\n[Desktop Entry]\n"
                                  "Name = Two\\sWords\nName[fr]=Deux\nName=Second\nExec=\"/opt/My App/run\" %u\n"
                                  "Categories=System;TerminalEmulator;\nNoDisplay=true\nTerminal=false\n"
                                  "[Other]\nName=Other\n");
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->name, "Two Words");
    // Exec keeps its quotes and field codes here; execProgram takes them apart afterwards.
    EXPECT_EQ(keys->exec, "\"/opt/My App/run\" %u");
    EXPECT_EQ(keys->categories, (std::vector<std::string>{"System", "TerminalEmulator"}));
    EXPECT_TRUE(keys->noDisplay);
    EXPECT_FALSE(keys->terminal);
    // Without a [Desktop Entry] group there is no entry, even if another group has a name.
    EXPECT_FALSE(tavrix::parseDesktopEntry("[Desktop Action x]\nName=y\n"));

    // The program is the first word once quotes and escapes are undone. A leading env is skipped
    // with its options and assignments; -u takes the next word along, so FOO is not mistaken for
    // the program. A blank line or a bare env leaves an empty result.
    struct Case {
        const char* exec;
        const char* program;
    } cases[] = {
        {"firefox %u", "firefox"},
        {"\"/opt/My App/run\" --x", "/opt/My App/run"},
        {"env GDK_BACKEND=x11 LANG=C /usr/bin/app %F", "/usr/bin/app"},
        {"/usr/bin/env -u FOO BAR=1 app", "app"},
        {"\"/opt/q\\\"uote\" a", "/opt/q\"uote"},
        {"   ", ""},
        {"env", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(tavrix::execProgram(c.exec), c.program) << c.exec;
}

TEST(DesktopEntries, programsAreFoundThroughThePathAndLinksAreResolved) {
    auto root = fixture("terminal");
    DesktopEntries entries(entriesUnder(root));
    auto* vim = entries.byId("vim");
    ASSERT_NE(vim, nullptr);
    // /bin comes before /usr/bin in the search path, so vim is found as /bin/vim. The target of
    // its links is kept beside it, because a running process shows the resolved path.
    EXPECT_EQ(vim->programs, (std::vector<std::string>{"/bin/vim", "/usr/bin/vim.basic"}));
    // This is why the running vim.basic in the terminal fixture stays a tool: the entry knows its
    // programs but does not claim them.
    EXPECT_FALSE(vim->claimsPrograms);
    // An interpreter is never claimed by an entry.
    ASSERT_NE(entries.byId("python3.11"), nullptr);
    EXPECT_TRUE(entries.byId("python3.11")->programs.empty());
    EXPECT_EQ(DesktopEntries::resolveLinks(root, "/bin/firefox-esr"), "/usr/lib/firefox-esr/firefox-esr");
    // "." and ".." are folded along with the links, and a path that does not exist comes back
    // unchanged.
    EXPECT_EQ(DesktopEntries::resolveLinks(root, "/usr/bin/../bin/./xterm"), "/usr/bin/xterm");
    EXPECT_EQ(DesktopEntries::resolveLinks(root, "/no/such/file"), "/no/such/file");
}
