// The app's sound router and the files it keeps: what it leaves alone is said for the settings window.
// The fake sound server names a member `emit`: it comes before Qt defines that word.
#include "TavrixKit/Audio/AudioTestWorld.hpp"

#include "Audio/AppAudioRouter.hpp"
#include "QmlHarness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

using namespace tavrix;
using namespace tavrix::app;

TEST(AppAudioRouterFiles, aFileTheRouterLeavesAloneIsSaidForTheSettingsWindow) {
    // The process id in the name keeps test runs that overlap out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("tavrix-router-files-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "project");
    const auto project = folder / "project" / "project.json";
    const std::string text = R"({"name": "my-project", "version": "1.0.0"})";
    std::ofstream(project) << text;
    // This link leads to valid JSON that belongs to something else, the next one to a device. The
    // router has to tell these two cases apart in its message.
    std::filesystem::create_symlink(project, folder / "appAudioSettings.unreadable.json");
    std::filesystem::create_symlink("/dev/null", folder / "audio-routes.json");
    test::AudioTestWorld world;
    auto store = makeMemorySettingsStore();
    // The volume is a word where a level belongs, so the stored settings cannot be used as they
    // are.
    store->set("appAudioSettings", nlohmann::json::parse(R"({"a": {"volume": "loud"}})"));
    {
        // The inner scope ends the router before the project file is read back, so a write made
        // during its destruction would show up too.
        AppAudioRouter router(*store, world.audio, folder, folder / "audio-routes.json");
        // The problem arrives through the event loop; up to 200 pumps of 10 ms wait for it and
        // stop at the first text.
        for (int i = 0; i < 200 && router.fileProblem().isEmpty(); ++i)
            test::pump(10);
        const std::string said = router.fileProblem().toStdString();
        EXPECT_NE(said.find("audio-routes.json links to something that is not a regular file"), std::string::npos)
            << said;
        EXPECT_NE(said.find("appAudioSettings.unreadable.json links to a file that does not hold what Tavrix keeps"),
                  std::string::npos)
            << said;
    }
    // The linked file must hold the same bytes as before: nothing was written through the link.
    std::ifstream in(project);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    std::filesystem::remove_all(folder);
}
