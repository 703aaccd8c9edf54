#include "TavrixKit/Readers/MicrophoneReader.hpp"

#include "TavrixKit/Readers/AppGrouping.hpp"

#include <set>

#include <unistd.h>

namespace tavrix::MicrophoneReader {

std::string appName(const std::optional<platform::ProcessOrigin>& origin) {
    if (!origin) return {};
    AppIdentity identity = origin->app ? *origin->app : AppGrouping::identity(origin->path);
    if (identity.kind == AppIdentity::Kind::system) return {};
    return AppGrouping::displayName(identity);
}

std::string appName(std::int32_t pid) {
    return appName(platform::processOrigin(pid));
}

std::vector<std::int32_t> pidsUsingInput(platform::AudioSystem& audio) {
    std::vector<std::int32_t> pids;
    for (const auto& stream : audio.captureStreams())
        if (stream.running && !stream.onMonitor && !stream.isMeter && stream.pid) pids.push_back(*stream.pid);
    return pids;
}

std::vector<std::string> appsUsingInput(const NameForPid& nameFor, platform::AudioSystem& audio) {
    std::set<std::string> names;
    const auto self = std::int32_t(::getpid());
    for (auto pid : pidsUsingInput(audio)) {
        if (pid == self) continue;
        auto name = nameFor ? nameFor(pid) : std::string();
        if (!name.empty()) names.insert(std::move(name));
    }
    return {names.begin(), names.end()};
}

} // namespace tavrix::MicrophoneReader
