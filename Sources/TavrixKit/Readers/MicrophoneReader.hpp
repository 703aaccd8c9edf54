#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"
#include "TavrixKit/Platform/ProcessTable.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// The apps capturing audio input right now. Keeps no state; blocks on the sound server for a short fixed
/// time at most, so callers run it off the main thread.
namespace MicrophoneReader {

/// The shown name of the app behind a recording, from its process and the name its stream states (empty when
/// it states none); empty leaves the recording out (a system process, or one that has gone).
using NameForPid = std::function<std::string(std::int32_t pid, const std::string& statedName)>;

/// The name the list shows for a process of the given origin: the display name of whom it counts under (an
/// app's name, a tool's name); empty for the system and for a process whose origin is unknown. A program no
/// desktop entry names goes by the name its stream states, when it states one ("parecord", not "pacat").
std::string appName(const std::optional<platform::ProcessOrigin>& origin, std::string_view statedName = {});

/// The same for a running process, classified as the process sampler classifies it.
std::string appName(std::int32_t pid, std::string_view statedName = {});

/// The processes whose capture streams are running on an input device, in the server's order. Streams that
/// record what an output plays (monitors), paused streams and level meters (ours, a mixer's) do not count.
std::vector<std::int32_t> pidsUsingInput(platform::AudioSystem& audio = platform::systemAudioSystem());

/// The names of the apps behind those processes, sorted, each once; this program itself is left out.
/// `nameFor` names a recording; the default is `appName(pid, statedName)`.
std::vector<std::string>
appsUsingInput(const NameForPid& nameFor = NameForPid([](std::int32_t pid, const std::string& statedName) {
                   return appName(pid, statedName);
               }),
               platform::AudioSystem& audio = platform::systemAudioSystem());

} // namespace MicrophoneReader

} // namespace tavrix
