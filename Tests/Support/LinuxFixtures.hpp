#pragma once

#include <filesystem>

namespace tavrix::test {

/// A fixture tree of /proc and /sys files: "virtual-machine" (copied from a test machine), "laptop",
/// "hybrid-desktop".
inline std::filesystem::path linuxFixture(const char* name) {
    return std::filesystem::path(TAVRIX_FIXTURES) / "linux" / name;
}

} // namespace tavrix::test
