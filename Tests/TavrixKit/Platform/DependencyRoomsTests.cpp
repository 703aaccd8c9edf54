// Dependencies point one way: App → Live → readers → Platform interfaces ← Platform/Linux. The platform rooms
// (the interfaces, their policies and the Linux backends) never include a reader or the engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
