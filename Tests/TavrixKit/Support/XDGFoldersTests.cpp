/*
 * Checks which folder XDGFolders::find picks for each kind and that a failed lookup carries a
 * reason. Every row supplies its environment and password home through two callbacks, so no real
 * variable has to be changed.
 */
#include "TavrixKit/Support/XDGFolders.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace tavrix;
using Kind = XDGFolders::Kind;

TEST(XDGFolders, absoluteVariableElseHomeElsePasswordEntryElseNone) {
    struct Case {
        Kind kind;
        std::map<std::string, std::string> environment;
        std::optional<std::string> passwordHome;
        const char* expected; // "" when there is no folder
    };
    const std::map<std::string, std::string> none;
    // The runtime kind has no fallback: with XDG_RUNTIME_DIR set to "run" and HOME to "/home/u",
    // the result is still no folder, where config would give "/home/u/.config".
    const Case cases[] = {
        {Kind::config, {{"XDG_CONFIG_HOME", "/xdg/config"}, {"HOME", "/home/u"}}, "/pw", "/xdg/config"},
        {Kind::config, {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/pw", "/home/u/.config"},
        {Kind::config, {{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}}, "/pw", "/home/u/.config"},
        {Kind::config, {{"HOME", "relative/home"}}, "/pw", "/pw/.config"},
        {Kind::config, none, "/pw", "/pw/.config"},
        {Kind::config, none, std::nullopt, ""},
        {Kind::config, none, "not/absolute", ""},
        {Kind::data, {{"XDG_DATA_HOME", "/xdg/data"}}, std::nullopt, "/xdg/data"},
        {Kind::data, {{"HOME", "/home/u"}}, "/pw", "/home/u/.local/share"},
        {Kind::data, none, "/pw", "/pw/.local/share"},
        {Kind::home, {{"HOME", "/home/u"}}, "/pw", "/home/u"},
        {Kind::home, {{"HOME", ""}}, "/pw", "/pw"},
        {Kind::home, none, std::nullopt, ""},
        {Kind::runtime, {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, "/pw", "/run/user/1000"},
        {Kind::runtime, {{"XDG_RUNTIME_DIR", "run"}, {"HOME", "/home/u"}}, "/pw", ""},
        {Kind::runtime, {{"HOME", "/home/u"}}, "/pw", ""},
    };
    for (const auto& c : cases) {
        // An unset variable comes back as nullopt and an empty one as "", so the rows exercise
        // both; either way the search has to move on.
        auto environment = [&](const char* name) -> std::optional<std::string> {
            auto it = c.environment.find(name);
            if (it == c.environment.end()) return std::nullopt;
            return it->second;
        };
        auto folder = XDGFolders::find(c.kind, environment, [&] { return c.passwordHome; });
        SCOPED_TRACE(std::string("expected \"") + c.expected + "\"");
        EXPECT_EQ(folder.path, std::filesystem::path(c.expected));
        // The first character of expected is '\0' only for "", so this demands a true folder with
        // an empty reason, or a false one with some reason.
        EXPECT_EQ(static_cast<bool>(folder), *c.expected != '\0');
        EXPECT_EQ(folder.reason.empty(), *c.expected != '\0') << folder.reason;
    }
}
