/*
 * Checks how processes are sorted into apps, tools, developer tools and the system by their path,
 * and how those groups are named, merged, summed and ordered. The first tests cover the steps one
 * at a time: identity, tool name, display name and text clean-up. The later ones pass whole
 * process lists to group(), mostly with a naming function of their own, so that the names do not
 * depend on what is installed. Names matter beyond display there, because apps of the same name
 * merge and a tool can join an app through the name of its support folder.
 */
#include "TavrixKit/Readers/AppGrouping.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

using tavrix::AppGroup;
using tavrix::AppGrouping;
using tavrix::AppIdentity;
using tavrix::ProcessSample;
using Kind = AppIdentity::Kind;

namespace {

AppIdentity app(std::string id) {
    return {Kind::app, std::move(id)};
}
AppIdentity tool(std::string id) {
    return {Kind::tool, std::move(id)};
}

// Disk figures are fixed at 10 read and 20 written, so a group's disk totals tell how many
// processes it holds. Without an identity the grouping has to work it out from the path.
ProcessSample process(std::int32_t pid, std::string path, double cpu, std::uint64_t memory = 0,
                      std::optional<AppIdentity> identity = std::nullopt, bool hasUsage = true) {
    // The name is copied into a string of its own first, because the next statement moves the path
    // away.
    std::string name(ProcessSample::processName(path));
    return ProcessSample::make(pid, name, std::move(path), cpu, memory, 10, 20, hasUsage, std::move(identity));
}

} // namespace

// The outermost bundle wins, so a helper app inside Some.app belongs to Some.app. A bundle also
// wins over the developer and most system folders around it, but one inside a private framework
// counts as system. The ending must be exactly ".app", which leaves Thing.application a tool, and
// a relative path gets a leading slash.
TEST(AppGrouping, identityOfAPath) {
    struct Case {
        const char* path;
        AppIdentity identity;
    } cases[] = {
        {"/Applications/Some.app/Contents/MacOS/Some", app("/Applications/Some.app")},
        {"/Applications/Some.app/Contents/Frameworks/SomeAgent.app/Contents/MacOS/SomeAgent",
         app("/Applications/Some.app")},
        {"/System/Library/CoreServices/Some.app/Contents/MacOS/Some", app("/System/Library/CoreServices/Some.app")},
        {"/System/Applications/Notes.app/Contents/MacOS/Notes", app("/System/Applications/Notes.app")},
        {"/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app/Contents/MacOS/Safari",
         app("/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app")},
        {"/System/Library/PrivateFrameworks/X.framework/Versions/A/Resources/Y.app/Contents/MacOS/Y",
         AppIdentity::system()},
        {"/usr/libexec/anything", AppIdentity::system()},
        {"/bin/sh", AppIdentity::system()},
        {"/sbin/launchd", AppIdentity::system()},
        {"/Library/Apple/System/Library/x", AppIdentity::system()},
        {"/private/var/db/x", AppIdentity::system()},
        {"/Applications/Some.app", app("/Applications/Some.app")},
        {"Some.app", app("/Some.app")},
        {"/Library/Developer/CommandLineTools/usr/bin/git", AppGrouping::developerTools()},
        {"/Applications/Tools.app/Contents/Developer/usr/bin/clang", app("/Applications/Tools.app")},
        {"/Library/Apple/Some.app/Contents/MacOS/Some", app("/Library/Apple/Some.app")},
        {"/private/var/folders/Some.app/Contents/MacOS/Some", app("/private/var/folders/Some.app")},
        {"/opt/homebrew/Cellar/node/21.1.0/bin/node", tool("node")},
        {"/Users/u/Apps/Thing.application/run", tool("run")},
    };
    for (auto& c : cases)
        EXPECT_EQ(AppGrouping::identity(std::string_view(c.path)), c.identity) << c.path;
}

// The name is the last path part that is neither a version nor a folder such as bin, libexec or
// current, in upper or lower case. "/opt/x/LibExec/Current/3-2" drops three parts and gives "x".
// If all parts would be dropped, as in "/1.0/bin", the last one is used, and a path of slashes
// alone is returned as it is.
TEST(AppGrouping, toolNameSkipsVersionsAndBinFolders) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/opt/homebrew/Cellar/node/21.1.0/bin/node", "node"},
        {"/Users/u/.nvm/versions/node/stable-20/bin/node", "node"},
        {"/opt/tool/1.2.3", "tool"},
        {"/opt/x/libexec", "x"},
        {"/opt/x/LibExec/Current/3-2", "x"},
        {"/1.0/bin", "bin"},
        {"", ""},
        {"///", "///"},
        {"plain", "plain"},
    };
    for (auto& c : cases)
        EXPECT_EQ(AppGrouping::toolName(c.path), c.name) << c.path;
}

TEST(AppGrouping, displayNames) {
    EXPECT_EQ(AppGrouping::displayName(AppIdentity::system()), "Linux System");
    EXPECT_EQ(AppGrouping::displayName(tool("node")), "node");
    // A bundle that cannot be opened is named after its folder.
    EXPECT_EQ(AppGrouping::displayName(app("/Applications/Some Thing.app")), "Some Thing");
    // A slash at the end of the bundle path does not lead to an empty name.
    EXPECT_EQ(AppGrouping::displayName(app("/Applications/Some.app/")), "Some");
    // A desktop file gives its Name=, without invisible marks (LRM, ZWSP, RLM).
    std::string fixtures = TAVRIX_FIXTURES "/apps/names/";
    EXPECT_EQ(AppGrouping::displayName(app(fixtures + "acme-studio.desktop")), "Acme Studio");
    // The file name without its ending stands in here, so callers get a name to show in these
    // cases too.
    EXPECT_EQ(AppGrouping::displayName(app(fixtures + "nameless.desktop")), "nameless");
    EXPECT_EQ(AppGrouping::displayName(app(fixtures + "missing.desktop")), "missing");
}

// Marks of three and four bytes in UTF-8 are both covered. The last case is malformed: a stray
// byte, then the first two bytes of a three-byte character, which is also how U+200E begins. Such
// bytes have to come through unchanged, without reading past the end.
TEST(AppGrouping, formatCharactersAreRemovedAndOtherTextKept) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\u200EName\u200F", "Name"},
        {"Zero\u200BWidth\uFEFF", "ZeroWidth"},
        {"Tag\U000E0041s", "Tags"},
        {"Caf\u00E9 \u65E5\u672C", "Caf\u00E9 \u65E5\u672C"},
        {std::string("Bad\xFF\xE2\x80", 6), std::string("Bad\xFF\xE2\x80", 6)},
    };
    for (auto& c : cases)
        EXPECT_EQ(AppGrouping::removingFormatCharacters(c.in), c.out);
    // Lower case goes beyond ASCII: the accented E and the Greek delta change too.
    EXPECT_EQ(AppGrouping::lowercased("ACME \u00C9CRAN \u0394"), "acme \u00E9cran \u03B4");
}

TEST(AppGrouping, groupsSumTheirProcessesAndSortByCPU) {
    EXPECT_TRUE(AppGrouping::group({}).empty());

    std::vector<ProcessSample> list{
        process(1, "/Applications/Some.app/Contents/MacOS/Some", 0.25, 100),
        process(2, "/usr/libexec/daemon", 0.5, 1000),
        process(3, "/Applications/Some.app/Contents/Frameworks/Helper.app/Contents/MacOS/Helper", 0.5, 200),
        process(4, "/opt/tool/bin/tool", 0.1, 5, std::nullopt, false),
    };
    auto groups = AppGrouping::group(list, [](const AppIdentity& i) { return i.id; });
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].identity, app("/Applications/Some.app"));
    // 0.25 + 0.5 = 0.75, with the nested helper counted for the outer app. That puts it ahead of
    // the daemon's 0.5.
    EXPECT_DOUBLE_EQ(groups[0].cpu, 0.75);
    EXPECT_EQ(groups[0].memory, 300u);
    EXPECT_EQ(groups[0].processes.size(), 2u);
    EXPECT_EQ(groups[0].processes[0].pid, 1);
    // Two processes at 10 read and 20 written each.
    EXPECT_EQ(groups[0].diskRead(), 20u);
    EXPECT_EQ(groups[0].diskWritten(), 40u);
    EXPECT_EQ(groups[1].identity, AppIdentity::system());
    // Process 4 was made with hasUsage false and is the one counted as hidden.
    EXPECT_EQ(groups[2].hiddenCount(), 1);

    AppGroup g = groups[0];
    // Replacing the processes recomputes the totals, so nothing of the former 0.75 and 300
    // remains.
    g.setProcesses({list[1]});
    EXPECT_DOUBLE_EQ(g.cpu, 0.5);
    EXPECT_EQ(g.memory, 1000u);
    // The constructor sums as well: 0.25 + 0.5 + 0.5 + 0.1 = 1.35 and 100 + 1000 + 200 + 5 = 1305.
    // The process without usage is part of both sums.
    AppGroup built(tool("x"), "x", list);
    EXPECT_DOUBLE_EQ(built.cpu, 1.35);
    EXPECT_EQ(built.memory, 1305u);
}

TEST(AppGrouping, toolsInAnAppsSupportFolderJoinThatApp) {
    std::map<std::string, std::string> names{{"/Applications/Acme.app", "ACME"}};
    // The app is named "ACME" and the support folder "acme", so the match has to ignore case.
    auto nameFor = [&](const AppIdentity& i) {
        auto it = names.find(i.id);
        return it == names.end() ? i.id : it->second;
    };
    std::vector<ProcessSample> list{
        process(1, "/Applications/Acme.app/Contents/MacOS/Acme", 0.1),
        process(2, "/opt/acme-agent", 0.0, 0, tool("acme-agent")),
        process(3, "/Users/u/Library/Application Support/acme/acme-agent", 0.2, 7, tool("acme-agent")),
        process(4, "/Library/Application Support/Other/other-agent", 0.3),
        process(5, "/Library/Application Support/", 0.05, 0, tool("lonely")),
    };
    auto groups = AppGrouping::group(list, nameFor);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].identity, app("/Applications/Acme.app"));
    ASSERT_EQ(groups[0].processes.size(), 3u);
    // Process 2 lies in /opt and has no support folder in its path. It moves because process 3, in
    // the same tool bucket, does.
    EXPECT_EQ(groups[0].processes[1].pid, 2); // the whole tool bucket, in order
    EXPECT_EQ(groups[0].processes[2].pid, 3);
    // 0.1 + 0.0 + 0.2 is level with other-agent's 0.3 apart from rounding. The app comes first
    // either way, since on a tie its 7 bytes beat 0.
    EXPECT_DOUBLE_EQ(groups[0].cpu, 0.3);
    EXPECT_EQ(groups[0].memory, 7u);
    EXPECT_EQ(groups[1].identity, tool("other-agent")); // no app named Other: stays a tool
    EXPECT_EQ(groups[2].identity, tool("lonely"));      // nothing after the folder

    // Without the app running, the agent is a tool of its own.
    list.erase(list.begin());
    groups = AppGrouping::group(list, nameFor);
    // The order is now other-agent at 0.3, acme-agent at 0.2 and lonely at 0.05, checked from the
    // end.
    EXPECT_EQ(groups.back().identity, tool("lonely"));
    EXPECT_EQ(groups[groups.size() - 2].identity, tool("acme-agent"));
}

TEST(AppGrouping, appsWithTheSameNameMergeAndNamesAreAskedForOnce) {
    int calls = 0;
    auto nameFor = [&](const AppIdentity& i) {
        ++calls;
        return i.kind == Kind::app ? std::string("Same") : i.id;
    };
    std::vector<ProcessSample> list{
        process(1, "/Applications/Same.app/Contents/MacOS/Same", 0.1, 1),
        process(2, "/Users/u/Applications/Same.app/Contents/MacOS/Same", 0.2, 2),
        process(3, "/opt/same/Same", 0.4, 4),
    };
    auto groups = AppGrouping::group(list, nameFor);
    ASSERT_EQ(groups.size(), 2u);
    // The tool shares the name "Same" but stays apart, as merging by name is for apps. Its 0.4
    // beats their joint 0.3.
    EXPECT_EQ(groups[0].identity, tool("Same")); // busiest first
    // The merged group keeps the identity of the bundle listed first.
    EXPECT_EQ(groups[1].identity, app("/Applications/Same.app"));
    EXPECT_EQ(groups[1].name, "Same");
    EXPECT_EQ(groups[1].processes.size(), 2u);
    EXPECT_DOUBLE_EQ(groups[1].cpu, 0.1 + 0.2);
    EXPECT_EQ(groups[1].memory, 3u);
    EXPECT_EQ(calls, 2 + 3); // two app buckets indexed, three buckets merged

    // Equal CPU puts the larger memory first, and equal memory keeps the order in which groups were formed:
    // idle apps (all at nothing) come in the same order whichever of their processes is listed first.
    std::vector<ProcessSample> even{process(1, "/opt/a/a", 0.5), process(2, "/opt/b/b", 0.5),
                                    process(3, "/opt/c/c", 0.5)};
    groups = AppGrouping::group(even);
    EXPECT_EQ(groups[0].name, "a");
    EXPECT_EQ(groups[1].name, "b");
    EXPECT_EQ(groups[2].name, "c");
    std::vector<ProcessSample> idle{process(1, "/opt/small/small", 0, 10),  process(2, "/opt/busy/busy", 0.01, 1),
                                    process(3, "/opt/large/large", 0, 300), process(4, "/opt/mid/mid", 0, 40),
                                    process(5, "/opt/large/large", 0, 100), process(6, "/opt/twin/twin", 0, 40)};
    std::vector<std::string> names;
    for (const auto& g : AppGrouping::group(idle))
        names.push_back(g.name);
    // One process at 0.01 CPU beats any amount of idle memory. Memory is summed before sorting, so
    // large has 300 + 100 = 400. The tie at 40 keeps mid before twin, as listed, and small ends
    // the list with 10.
    EXPECT_EQ(names, (std::vector<std::string>{"busy", "large", "mid", "twin", "small"}));
}
