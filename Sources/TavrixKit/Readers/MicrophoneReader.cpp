/*
 * Finds the processes that are recording from an input and turns them into names to show. Both
 * list functions share the recording() filter: one returns the process ids as they come, the other
 * has each stream named and gathers the names in a set. By default that naming goes through
 * appName, which classifies the process by its origin.
 */
#include "TavrixKit/Readers/MicrophoneReader.hpp"

#include "TavrixKit/Readers/AppGrouping.hpp"

#include <set>

#include <unistd.h>

namespace tavrix::MicrophoneReader {

namespace {

bool recording(const platform::CaptureStream& stream) {
    // The pid test is part of the filter because both list functions dereference the pid of any
    // stream that passes.
    return stream.running && !stream.onMonitor && !stream.isMeter && stream.pid;
}

/// A stated name on one line, without control characters or surrounding spaces.
std::string plainName(std::string_view name) {
    std::string out;
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative there, fall below 0x20 and be blanked. " my\trec\n" becomes "my rec".
    for (char c : name)
        out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c);
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string appName(const std::optional<platform::ProcessOrigin>& origin, std::string_view statedName) {
    if (!origin) return {};
    AppIdentity identity = origin->app ? *origin->app : AppGrouping::identity(origin->path);
    // Tested before the stated name is looked at, so a system process stays out whatever its
    // stream calls itself.
    if (identity.kind == AppIdentity::Kind::system) return {};
    if (identity.kind != AppIdentity::Kind::app) {
        // A stated name of nothing but blanks or control characters falls through to the display
        // name.
        if (auto stated = plainName(statedName); !stated.empty()) return stated;
    }
    return AppGrouping::displayName(identity);
}

std::string appName(std::int32_t pid, std::string_view statedName) {
    return appName(platform::processOrigin(pid), statedName);
}

std::vector<std::int32_t> pidsUsingInput(platform::AudioSystem& audio) {
    std::vector<std::int32_t> pids;
    // A process with two running streams appears twice.
    for (const auto& stream : audio.captureStreams())
        if (recording(stream)) pids.push_back(*stream.pid);
    return pids;
}

std::vector<std::string> appsUsingInput(const NameForPid& nameFor, platform::AudioSystem& audio) {
    std::set<std::string> names;
    const auto self = std::int32_t(::getpid());
    for (const auto& stream : audio.captureStreams()) {
        if (!recording(stream) || *stream.pid == self) continue;
        // Calling an empty std::function throws, so without a naming function each stream gets an
        // empty name and the result is empty.
        auto name = nameFor ? nameFor(*stream.pid, stream.name) : std::string();
        if (!name.empty()) names.insert(std::move(name));
    }
    return {names.begin(), names.end()};
}

} // namespace tavrix::MicrophoneReader
