#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"

#include <functional>

namespace tavrix {

/// Whether this program may capture other programs' sound. Where the system keeps such a permission (a TCC
/// library with "TCCAccessPreflight" and "TCCAccessRequest") it is asked; where there is none, as on Linux,
/// the sound server lets every client of the user's session read and route the others' streams, so the
/// permission counts as granted while the server answers and as not asked otherwise.
namespace AudioCapturePermission {

enum class Status { granted, denied, notAsked };

/// Looks a function of the permission library up by name; null when it is missing.
using SymbolLookup = std::function<void*(const char* name)>;

inline constexpr const char* kService = "kTCCServiceAudioCapture";

/// A preflight answer: 0 granted, 1 denied, anything else not asked.
Status statusFromPreflight(int result);

/// The status now. `library` stands for the permission library (absent: it cannot be opened).
Status status(const SymbolLookup& library, platform::AudioSystem& audio);
Status status(platform::AudioSystem& audio = platform::systemAudioSystem());

/// Asks for the permission; `done` gets whether it was granted, at once when there is no library (then
/// whether the status is granted). The library may answer on any thread.
void request(std::function<void(bool)> done, const SymbolLookup& library, platform::AudioSystem& audio);
void request(std::function<void(bool)> done, platform::AudioSystem& audio = platform::systemAudioSystem());

} // namespace AudioCapturePermission

} // namespace tavrix
