/*
 * Picks a per-user folder by trying an environment variable first and a place under the home
 * folder second. The one-argument find plugs in the process's real lookups, while the other holds
 * the rules and takes its lookups from the caller. A failure comes back as an empty path with a
 * reason.
 */
#include "TavrixKit/Support/XDGFolders.hpp"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace tavrix {

namespace {

std::optional<std::string> processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> processPasswordHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::nullopt;
    // pw_dir points into buffer, so the text must be copied before buffer goes away.
    return std::string(found->pw_dir);
}

bool isAbsolute(const std::optional<std::string>& value) {
    return value && !value->empty() && value->front() == '/';
}

} // namespace

UserFolder XDGFolders::find(Kind kind) {
    return find(kind, processEnvironment, processPasswordHome);
}

UserFolder XDGFolders::find(Kind kind, const Environment& environment, const PasswordHome& passwordHome) {
    const char* variable = nullptr;
    const char* belowHome = nullptr;
    switch (kind) {
    case Kind::home:
        break;
    case Kind::config:
        variable = "XDG_CONFIG_HOME";
        belowHome = ".config";
        break;
    case Kind::data:
        variable = "XDG_DATA_HOME";
        belowHome = ".local/share";
        break;
    case Kind::runtime:
        variable = "XDG_RUNTIME_DIR";
        break;
    }
    if (variable) {
        if (auto value = environment(variable); isAbsolute(value)) return {std::filesystem::path(*value), {}};
        // Only runtime has a variable but no place below home, so it ends here.
        if (!belowHome) return {{}, std::string(variable) + " is not set to an absolute folder"};
    }

    std::filesystem::path home;
    // With XDG_CONFIG_HOME set to the relative conf and HOME to /home/u, config gives
    // /home/u/.config.
    if (auto value = environment("HOME"); isAbsolute(value))
        home = *value;
    else if (auto entry = passwordHome(); isAbsolute(entry))
        home = *entry;
    else
        return {{},
                "no home folder: HOME is not set to an absolute folder and the user has no password entry "
                "with one"};
    return {belowHome ? home / belowHome : home, {}};
}

} // namespace tavrix
