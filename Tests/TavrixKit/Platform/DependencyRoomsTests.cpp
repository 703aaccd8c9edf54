// Dependencies point one way: App → Live → readers → Platform interfaces ← Platform/Linux. The platform rooms
// (the interfaces, their policies and the Linux backends) never include a reader or the engine. The app's rooms
// stand in layers: a room uses (by an include or, in a view, by a QML type) only its own layer and those below,
// and an area (the tray, the dropdown, the main window...) uses no other area.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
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

/// The app's rooms, bottom up. The vocabulary is plain C++ (no Qt); the look, the model and its services and the
/// app's system glue stand on it; the controls and the features several areas show stand on those; each area
/// stands on all of that but on no other area; the program wires the areas and nothing uses it.
struct Layer {
    std::string name;
    std::vector<std::string> rooms;
};
const std::vector<Layer> kAppLayers = {
    {"vocabulary", {"Vocabulary"}},
    {"look, model, services, platform", {"Look", "Model", "Alerts", "Audio", "Platform"}},
    {"controls and shared features", {"Controls", "Notch", "SoundControls", "TrayPictures", "Updates"}},
    {"areas", {"Bluetooth", "Dropdown", "Insights", "Main", "Onboarding", "Settings", "SoundPage", "Tray"}},
    {"program", {"Program"}},
};
/// The layer whose rooms may not use one another.
const std::string kAreasLayer = "areas";

struct Rooms {
    std::map<std::string, std::size_t> layerOf; // room → its layer's index
    bool knows(const std::string& room) const { return layerOf.count(room) != 0; }
    /// Whether a file of `from` may use what lies in `to`.
    bool mayUse(const std::string& from, const std::string& to, const std::vector<Layer>& layers) const {
        if (from == to || !knows(from) || !knows(to)) return true;
        const std::size_t a = layerOf.at(from), b = layerOf.at(to);
        return b < a || (b == a && layers[a].name != kAreasLayer);
    }
};

std::string stripQmlCommentsAndStrings(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n')
                ++i;
            out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const auto end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            out.append(static_cast<std::size_t>(std::count(text.begin() + i, text.begin() + stop, '\n')), '\n');
            i = stop - 1;
        } else if (text[i] == '"' || text[i] == '\'' || text[i] == '`') {
            const char quote = text[i];
            out += ' ';
            for (++i; i < text.size() && text[i] != quote; ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '\n')
                    out += '\n';
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

/// Every use under `sources` (the app's Sources/) that breaks the layers: an include of a header, or in a view
/// a QML type (a view file or a C++ type registered with QML_ELEMENT/QML_NAMED_ELEMENT), that lies in a room
/// above the user's or in another area; an include of Qt in the vocabulary; a room no layer names. A header
/// named with its folder lies in that room; one named bare is the header of that name beside the including
/// file, else wherever it lies under `sources`.
std::vector<std::string> roomFaults(const fs::path& sources, const std::vector<Layer>& layers) {
    Rooms rooms;
    for (std::size_t i = 0; i < layers.size(); ++i)
        for (const std::string& room : layers[i].rooms)
            rooms.layerOf[room] = i;
    std::map<std::string, std::string> roomOfHeader; // bare header name → its room
    std::map<std::string, std::string> roomOfType;   // QML type → the room of its file
    std::vector<fs::path> files;
    std::vector<std::string> found;
    const std::regex qmlElement(R"(QML_(NAMED_)?ELEMENT(\((\w+)\))?)");
    const std::regex classLine(R"(^\s*class\s+(\w+)\s*(final\s*)?[:{])");
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".qml")) continue;
        const fs::path relative = fs::relative(entry.path(), sources);
        if (!relative.has_parent_path()) continue; // the program's entry
        const std::string room = relative.begin()->string();
        if (!rooms.knows(room)) {
            found.push_back(room + "/: a room no layer names");
            rooms.layerOf[room] = layers.size(); // reported once
        }
        files.push_back(entry.path());
        if (ext == ".qml") roomOfType[entry.path().stem().string()] = room;
        if (ext == ".hpp" || ext == ".h") {
            roomOfHeader[relative.filename().string()] = room;
            std::ifstream in(entry.path());
            std::string line, lastClass;
            std::smatch match;
            while (std::getline(in, line)) {
                if (std::regex_search(line, match, classLine))
                    lastClass = match[1];
                else if (std::regex_search(line, match, qmlElement))
                    roomOfType[match[1].matched ? match[3].str() : lastClass] = room;
            }
        }
    }
    const std::regex typeUse(R"((^|[^\w.])([A-Z]\w*)\b)");
    for (const fs::path& file : files) {
        const fs::path relative = fs::relative(file, sources);
        const std::string room = relative.begin()->string();
        std::ifstream in(file);
        if (file.extension() == ".qml") {
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::istringstream lines(stripQmlCommentsAndStrings(text));
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number) {
                if (line.find_first_not_of(" \t") != std::string::npos &&
                    line.compare(line.find_first_not_of(" \t"), 6, "import") == 0)
                    continue;
                for (auto it = std::sregex_iterator(line.begin(), line.end(), typeUse); it != std::sregex_iterator();
                     ++it) {
                    const std::string type = (*it)[2];
                    const auto where = roomOfType.find(type);
                    if (where != roomOfType.end() && !rooms.mayUse(room, where->second, layers))
                        found.push_back(relative.string() + ":" + std::to_string(number) + ": " + type + " (" +
                                        where->second + ")");
                }
            }
            continue;
        }
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            auto at = line.find_first_not_of(" \t");
            if (at == std::string::npos || line.compare(at, 1, "#") != 0) continue;
            at = line.find_first_not_of(" \t", at + 1);
            if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
            const auto open = line.find_first_of("\"<", at);
            if (open == std::string::npos) continue;
            const auto close = line.find(line[open] == '"' ? '"' : '>', open + 1);
            if (close == std::string::npos) continue;
            const std::string header = line.substr(open + 1, close - open - 1);
            const std::string where = relative.string() + ":" + std::to_string(number) + ": " + line;
            if (line[open] == '<') {
                // The bottom layer is plain C++.
                if (rooms.layerOf[room] == 0 && (header.rfind("Q", 0) == 0 || header.rfind("qt", 0) == 0))
                    found.push_back(where);
                continue;
            }
            std::string target;
            if (const auto slash = header.find('/'); slash != std::string::npos)
                target = header.substr(0, slash);
            else if (!fs::exists(file.parent_path() / header) && roomOfHeader.count(header))
                target = roomOfHeader[header];
            if (!target.empty() && !rooms.mayUse(room, target, layers)) found.push_back(where);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

const fs::path kAppSources = fs::path(TAVRIX_FIXTURES) / ".." / ".." / "App" / "Sources";

} // namespace

TEST(DependencyRooms, theAppsRoomsUseOnlyTheirLayerAndThoseBelow) {
    for (const Layer& layer : kAppLayers)
        for (const std::string& room : layer.rooms)
            ASSERT_TRUE(fs::is_directory(kAppSources / room)) << room;
    EXPECT_EQ(roomFaults(kAppSources, kAppLayers), std::vector<std::string>{});
}

TEST(DependencyRooms, theAppCheckSeesEachKindOfFault) {
    const fs::path folder = fs::temp_directory_path() / ("tavrix-app-rooms-" + std::to_string(::getpid()));
    const std::vector<Layer> layers = {{"vocabulary", {"Words"}},
                                       {"model", {"Model", "Look"}},
                                       {"shared", {"Controls"}},
                                       {"areas", {"Dropdown", "Main"}},
                                       {"program", {"Program"}}};
    for (const char* room : {"Words", "Model", "Look", "Controls", "Dropdown", "Main", "Program", "Stray"})
        fs::create_directories(folder / room);
    std::ofstream(folder / "Main" / "AppTable.hpp") << "#pragma once\n";
    std::ofstream(folder / "Main" / "MainCard.qml") << "Item {}\n";
    std::ofstream(folder / "Main" / "Pick.hpp") << "class Pick : public QObject {\n    QML_ELEMENT\n};\n";
    std::ofstream(folder / "Main" / "Chooser.hpp") << "class Chooser;\nclass ChooserModel final : public QObject {\n"
                                                   << "    QML_NAMED_ELEMENT(Chooser)\n};\n";
    std::ofstream(folder / "Model" / "Monitor.hpp") << "#pragma once\n#include \"Look/Theme.hpp\"\n"; // same layer
    std::ofstream(folder / "Look" / "Theme.hpp") << "#pragma once\n";
    std::ofstream(folder / "Controls" / "Card.qml") << "Item {}\n";
    std::ofstream(folder / "Controls" / "Bar.hpp") << "#pragma once\n";
    std::ofstream(folder / "Words" / "Format.hpp") << "#pragma once\n#include <string>\n"
                                                   << "#include <QString>\n"              // Qt in the vocabulary
                                                   << "#include \"Model/Monitor.hpp\"\n"; // a layer above
    std::ofstream(folder / "Dropdown" / "Rules.hpp") << "#pragma once\n";
    std::ofstream(folder / "Dropdown" / "Panel.cpp") << "#include \"Dropdown/Rules.hpp\"\n"        // its own room
                                                     << "#include \"Rules.hpp\"\n"                 // beside it
                                                     << "#include \"Controls/Bar.hpp\"\n"          // shared
                                                     << "#include \"Monitor.hpp\"\n"               // the model, bare
                                                     << "#include \"TavrixKit/Live/Sample.hpp\"\n" // the library
                                                     << "#include <QObject>\n"
                                                     << "// Main/AppTable.hpp in a comment is no include\n"
                                                     << "#include \"Main/AppTable.hpp\"\n"     // another area
                                                     << "  #  include \"AppTable.hpp\"\n"      // the same, bare
                                                     << "#include \"Program/AppModel.hpp\"\n"; // the wiring
    std::ofstream(folder / "Dropdown" / "Panel.qml") << "import QtQuick\n"
                                                     << "Card {\n" // a control
                                                     << "    // MainCard in a comment\n"
                                                     << "    property string s: \"MainCard\"\n"
                                                     << "    Item { width: Theme.MainCard }\n" // a member
                                                     << "    MainCard {}\n"                    // another area's view
                                                     << "    Pick { }\n"                       // its C++ type
                                                     << "    Chooser {}\n" // named apart from its class
                                                     << "}\n";
    std::ofstream(folder / "Controls" / "Thing.hpp") << "#include \"Dropdown/Rules.hpp\"\n";
    std::ofstream(folder / "Controls" / "Thing.qml") << "MainCard {}\n";
    std::ofstream(folder / "Stray" / "Lost.hpp") << "#pragma once\n";
    std::ofstream(folder / "Program" / "AppModel.cpp") << "#include \"Main/AppTable.hpp\"\n";
    auto found = roomFaults(folder, layers);
    fs::remove_all(folder);
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "Controls/Thing.hpp:1: #include \"Dropdown/Rules.hpp\"", "Controls/Thing.qml:1: MainCard (Main)",
                  "Dropdown/Panel.cpp:10: #include \"Program/AppModel.hpp\"",
                  "Dropdown/Panel.cpp:8: #include \"Main/AppTable.hpp\"",
                  "Dropdown/Panel.cpp:9:   #  include \"AppTable.hpp\"", "Dropdown/Panel.qml:6: MainCard (Main)",
                  "Dropdown/Panel.qml:7: Pick (Main)", "Dropdown/Panel.qml:8: Chooser (Main)",
                  "Stray/: a room no layer names", "Words/Format.hpp:3: #include <QString>",
                  "Words/Format.hpp:4: #include \"Model/Monitor.hpp\""}));
}
