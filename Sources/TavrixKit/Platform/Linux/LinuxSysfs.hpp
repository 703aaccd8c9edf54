#pragma once

// Non-throwing directory and link helpers for the /sys and /dev walks of the Linux backend.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tavrix::platform::sysfs {

/// The entries of a folder, in the order the file system gives them; empty when it cannot be read.
inline std::vector<std::filesystem::path> entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> result;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    while (!error && it != end) {
        result.push_back(it->path());
        it.increment(error);
    }
    return result;
}

/// The last component of a symbolic link's target ("../../devices/.../block/sda/sda2" → "sda2").
inline std::optional<std::string> linkTargetName(const std::filesystem::path& link) {
    std::error_code error;
    auto target = std::filesystem::read_symlink(link, error);
    if (error) return std::nullopt;
    auto name = target.filename().string();
    if (name.empty()) return std::nullopt;
    return name;
}

/// The path with every link resolved; absent when it does not exist.
inline std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto result = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return result;
}

inline bool exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace tavrix::platform::sysfs
