/*
 * Narrows the capture streams to the pids recording from an input device, then turns those pids
 * into app names.
 */
#include "TavrixKit/MicrophoneReader.hpp"

#include <set>

#include <unistd.h>

namespace tavrix::MicrophoneReader {

// A process with two matching streams appears twice here.
std::vector<std::int32_t> pidsUsingInput(platform::AudioSystem& audio) {
    std::vector<std::int32_t> pids;
    for (const auto& stream : audio.captureStreams())
        if (stream.running && !stream.onMonitor && !stream.isMeter && stream.pid) pids.push_back(*stream.pid);
    return pids;
}

std::vector<std::string> appsUsingInput(const NameForPid& nameFor, platform::AudioSystem& audio) {
    // The set drops repeated names and yields them sorted; without `nameFor` it stays empty.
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
