// Dependencies point one way: App → Live → readers → Platform interfaces ← Platform/Linux. The platform rooms
// (the interfaces, their policies and the Linux backends) never include a reader or the engine. In the app, an
// area (the tray, the dropdown, the main window...) never includes another area.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The "#include" lines of every source under `folder` that name a header of one of `rooms`.
std::vector<std::string> upwardIncludes(const fs::path& folder, const std::vector<std::string>& rooms) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            auto at = line.find_first_not_of(" \t");
            if (at == std::string::npos || line.compare(at, 1, "#") != 0) continue;
            if (line.find("include", at) == std::string::npos) continue;
            for (const std::string& room : rooms)
                if (line.find(room) != std::string::npos)
                    found.push_back(fs::relative(entry.path(), folder).string() + ":" + std::to_string(number) + ": " +
                                    line);
        }
    }
    return found;
}

const fs::path kSources = fs::path(TAVRIX_FIXTURES) / ".." / ".." / "Sources" / "TavrixKit";

} // namespace

TEST(DependencyRooms, thePlatformIncludesNoReaderAndNoEngine) {
    // Platform/ holds the interfaces, their policies (Policy/) and the Linux backends (Linux/).
    ASSERT_TRUE(fs::is_directory(kSources / "Platform" / "Linux"));
    EXPECT_EQ(upwardIncludes(kSources / "Platform", {"Readers/", "Live/"}), std::vector<std::string>{});
}

TEST(DependencyRooms, theCheckSeesAnUpwardInclude) {
    const fs::path folder = fs::temp_directory_path() / ("tavrix-rooms-" + std::to_string(::getpid()));
    fs::create_directories(folder / "Linux");
    std::ofstream(folder / "Linux" / "Backend.cpp") << "#include \"TavrixKit/Platform/Linux/Backend.hpp\"\n"
                                                    << "  #  include \"TavrixKit/Readers/NetworkReader.hpp\"\n"
                                                    << "// Readers/ in a comment is no include\n";
    std::ofstream(folder / "Linux" / "Other.hpp") << "#include \"TavrixKit/Live/MonitorEngine.hpp\"\n";
    auto found = upwardIncludes(folder, {"Readers/", "Live/"});
    fs::remove_all(folder);
    EXPECT_EQ(found.size(), 2u);
}

namespace {

/// The app's areas: each holds the views and view models of one part of the program. An area stands on
/// Shared/, the model (Model/ and its services Alerts/ and Audio/), the look (Look/) and Platform/, never on
/// another area; Program/ wires them all and nothing includes it.
const std::vector<std::string> kAppAreas = {"Bluetooth",  "Dropdown", "Insights",  "Main",
                                            "Onboarding", "Settings", "SoundPage", "Tray"};

/// The "#include" lines of the app's sources under `sources` that reach into an area other than their own, or
/// into Program/. A header named with its folder lies in that room; one named bare is the header of that name
/// beside the including file, else wherever it lies under `sources`. Program/ itself is not checked.
std::vector<std::string> crossingIncludes(const fs::path& sources, const std::vector<std::string>& areas) {
    std::vector<std::string> forbidden = areas;
    forbidden.push_back("Program");
    std::map<std::string, std::string> roomOf; // bare header name → its room
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
        const fs::path relative = fs::relative(entry.path(), sources);
        if (relative.has_parent_path()) roomOf[relative.filename().string()] = relative.begin()->string();
        files.push_back(entry.path());
    }
    std::vector<std::string> found;
    for (const fs::path& file : files) {
        const fs::path relative = fs::relative(file, sources);
        if (!relative.has_parent_path()) continue;
        const std::string room = relative.begin()->string();
        if (room == "Program") continue;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            auto at = line.find_first_not_of(" \t");
            if (at == std::string::npos || line.compare(at, 1, "#") != 0) continue;
            at = line.find_first_not_of(" \t", at + 1);
            if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
            const auto open = line.find('"', at);
            const auto close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close == std::string::npos) continue;
            const std::string header = line.substr(open + 1, close - open - 1);
            std::string target;
            if (const auto slash = header.find('/'); slash != std::string::npos) target = header.substr(0, slash);
            else if (!fs::exists(file.parent_path() / header) && roomOf.count(header)) target = roomOf[header];
            if (target.empty() || target == room) continue;
            if (std::find(forbidden.begin(), forbidden.end(), target) != forbidden.end())
                found.push_back(relative.string() + ":" + std::to_string(number) + ": " + line);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

const fs::path kAppSources = fs::path(TAVRIX_FIXTURES) / ".." / ".." / "App" / "Sources";

} // namespace

TEST(DependencyRooms, anAppAreaIncludesNoOtherArea) {
    for (const std::string& area : kAppAreas) ASSERT_TRUE(fs::is_directory(kAppSources / area)) << area;
    EXPECT_EQ(crossingIncludes(kAppSources, kAppAreas), std::vector<std::string>{});
}

TEST(DependencyRooms, theAppCheckSeesAnIncludeIntoAnotherArea) {
    const fs::path folder = fs::temp_directory_path() / ("tavrix-app-rooms-" + std::to_string(::getpid()));
    for (const char* room : {"Dropdown", "Main", "Model", "Shared", "Program"}) fs::create_directories(folder / room);
    std::ofstream(folder / "Main" / "AppTable.hpp") << "#pragma once\n";
    std::ofstream(folder / "Model" / "Monitor.hpp") << "#pragma once\n";
    std::ofstream(folder / "Dropdown" / "Rules.hpp") << "#pragma once\n";
    std::ofstream(folder / "Dropdown" / "Panel.cpp") << "#include \"Dropdown/Rules.hpp\"\n"       // its own room
                                                     << "#include \"Rules.hpp\"\n"                // beside it
                                                     << "#include \"Shared/Format.hpp\"\n"        // shared
                                                     << "#include \"Monitor.hpp\"\n"              // the model, bare
                                                     << "#include \"TavrixKit/Live/Sample.hpp\"\n" // the library
                                                     << "#include <QObject>\n"
                                                     << "// Main/AppTable.hpp in a comment is no include\n"
                                                     << "#include \"Main/AppTable.hpp\"\n"        // another area
                                                     << "  #  include \"AppTable.hpp\"\n"         // the same, bare
                                                     << "#include \"Program/AppModel.hpp\"\n";    // the wiring
    std::ofstream(folder / "Shared" / "Thing.hpp") << "#include \"Dropdown/Rules.hpp\"\n";
    std::ofstream(folder / "Program" / "AppModel.cpp") << "#include \"Main/AppTable.hpp\"\n";
    auto found = crossingIncludes(folder, {"Dropdown", "Main"});
    fs::remove_all(folder);
    EXPECT_EQ(found, (std::vector<std::string>{"Dropdown/Panel.cpp:10: #include \"Program/AppModel.hpp\"",
                                               "Dropdown/Panel.cpp:8: #include \"Main/AppTable.hpp\"",
                                               "Dropdown/Panel.cpp:9:   #  include \"AppTable.hpp\"",
                                               "Shared/Thing.hpp:1: #include \"Dropdown/Rules.hpp\""}));
}
