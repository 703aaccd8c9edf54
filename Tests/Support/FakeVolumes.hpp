#pragma once

#include "TavrixKit/Platform/Volumes.hpp"

#include <map>

namespace tavrix::test {

/// Volume values by path and a list of mounted volumes that a test sets directly. A path without values
/// fails its request.
class FakeVolumes final : public platform::Volumes {
public:
    std::map<std::filesystem::path, platform::VolumeValues> byPath;
    std::optional<std::vector<std::filesystem::path>> mounted = std::vector<std::filesystem::path>{};

    std::optional<platform::VolumeValues> values(const std::filesystem::path& path) override {
        auto it = byPath.find(path);
        if (it == byPath.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::vector<std::filesystem::path>> mountedVolumes() override { return mounted; }
};

} // namespace tavrix::test
