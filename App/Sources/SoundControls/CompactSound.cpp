/*
 * Pure text and symbol choices for the sound controls: which icon suits an output, how volume is
 * written, what an app's output picker says, and what to tell the user when there is no sound
 * server. The functions keep no state; results depend only on the arguments, and missing data
 * yields a fallback such as a dash, "Output" or a generic speaker. The picker functions share one
 * convention: an empty chosen output, as chosenOutput may return, means the app plays where the
 * computer does.
 */
#include "SoundControls/CompactSound.hpp"

#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/NumberText.hpp"

#include <algorithm>
#include <cctype>

namespace tavrix::app {

namespace {
std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

bool endsWith(const std::string& text, const std::string& end) {
    // The size check comes first because the subtraction would wrap around for a text shorter than
    // `end`.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The volume to show: a drag in progress wins over the snapshot, even when there is no snapshot.
// Empty means unknown, which is different from 0.
std::optional<double> level(const SoundSnapshot* sound, std::optional<double> dragging) {
    if (dragging) return dragging;
    if (sound && sound->volume) return sound->volume;
    return std::nullopt;
}

const char* const kDash = "\xE2\x80\x93";
} // namespace

// The name is tried before the transport, so a USB device with "headset" in its name gets
// headphones and not the generic speaker.
std::string CompactSound::symbol(const std::optional<AudioOutput>& device) {
    if (!device) return "speaker.wave.2";
    const std::string name = lower(device->name);
    // The first match wins, so longer names must stand before the shorter ones they contain: with
    // "airpods" first, "AirPods Pro" would never reach "airpodspro". Entries must be lower case,
    // as the name is lowered before the search.
    static const std::pair<const char*, const char*> byName[] = {
        {"airpods max", "airpodsmax"}, {"airpods pro", "airpodspro"},    {"airpods", "airpods"},
        {"beats", "beats.headphones"}, {"homepod mini", "homepod.mini"}, {"homepod", "homepod"},
        {"headphone", "headphones"},   {"headset", "headphones"},        {"buds", "headphones"},
    };
    for (const auto& [part, symbol] : byName)
        if (has(name, part)) return symbol;
    using T = AudioOutput::Transport;
    // There is no default label, so a compiler can warn when a new transport is not handled; the
    // return after the switch covers values outside the enum.
    switch (device->transport) {
    case T::builtIn:
        if (has(name, "macbook")) return "laptopcomputer";
        if (has(name, "imac")) return "desktopcomputer";
        if (has(name, "mac mini") || has(name, "mac studio")) return "macmini";
        return "speaker.wave.2";
    case T::display:
        return has(name, "tv") ? "tv" : "display";
    case T::airPlay:
        return has(name, "tv") ? "tv" : "airplayaudio";
    case T::virtual_:
        return "waveform";
    case T::bluetooth:
    case T::usb:
    case T::other:
        return "hifispeaker";
    }
    return "hifispeaker";
}

// Shortens common names: "MacBook Pro Speakers" becomes "Speakers". Both comparisons are
// case-sensitive, and other names are kept, passed through oneLine.
std::string CompactSound::outputLabel(const SoundSnapshot* sound) {
    if (!sound || !sound->output) return "Output";
    const std::string& name = sound->output->name;
    if (endsWith(name, "Speakers")) return "Speakers";
    if (name == "External Headphones") return "Headphones";
    return AppTable::oneLine(name);
}

// Mute wins over a drag. Otherwise 0.5 gives "50%", and an unknown volume gives the dash followed
// by "%".
std::string CompactSound::masterFigure(const SoundSnapshot* sound, std::optional<double> dragging) {
    if (sound && sound->isMuted) return "Muted";
    auto v = level(sound, dragging);
    return (v ? fixed(*v * 100, 0) : std::string(kDash)) + "%";
}

// Unlike the other two figures this ignores a drag, and like rowFigure it has no percent sign.
std::string CompactSound::cardFigure(const SoundSnapshot* sound) {
    if (sound && sound->isMuted) return "Muted";
    if (!sound || !sound->volume) return kDash;
    return fixed(*sound->volume * 100, 0);
}

std::string CompactSound::rowFigure(const SoundSnapshot* sound, std::optional<double> dragging) {
    if (sound && sound->isMuted) return "Muted";
    auto v = level(sound, dragging);
    return v ? fixed(*v * 100, 0) : std::string(kDash);
}

// Empty both when the app has no output of its own and when its chosen one is not in the list, for
// example unplugged. Callers therefore treat a missing device like no choice, while the setting
// keeps its uid.
std::optional<AudioOutput> CompactSound::chosenOutput(const AppAudioSetting& setting,
                                                      const std::vector<AudioOutput>& outputs) {
    if (!setting.outputUID) return std::nullopt;
    auto it =
        std::find_if(outputs.begin(), outputs.end(), [&](const AudioOutput& o) { return o.uid == *setting.outputUID; });
    if (it == outputs.end()) return std::nullopt;
    return *it;
}

// Tries the app's own output, then the computer's default if it is listed, then the generic
// speaker that symbol gives for no device.
std::string CompactSound::pickerSymbol(const std::optional<AudioOutput>& chosen,
                                       const std::vector<AudioOutput>& outputs,
                                       const std::optional<std::string>& defaultOutputUID) {
    if (chosen) return symbol(chosen);
    if (defaultOutputUID) {
        auto it = std::find_if(outputs.begin(), outputs.end(),
                               [&](const AudioOutput& o) { return o.uid == *defaultOutputUID; });
        if (it != outputs.end()) return symbol(*it);
    }
    return symbol(std::nullopt);
}

std::string CompactSound::pickerHelp(const std::string& appName, const std::optional<AudioOutput>& chosen) {
    if (!chosen) return "Plays on the computer's output; choose where " + AppTable::oneLine(appName) + " plays";
    return "Plays on " + AppTable::oneLine(chosen->name);
}

std::string CompactSound::pickerAccessibleName(const std::string& appName, const std::optional<AudioOutput>& chosen) {
    return AppTable::oneLine(appName) +
           " output: " + (chosen ? AppTable::oneLine(chosen->name) : std::string("same as the computer"));
}

std::string CompactSound::muteHelp(const std::string& appName, bool muted) {
    return (muted ? "Unmute " : "Mute ") + AppTable::oneLine(appName);
}

// noSound overrules `answering`. `seen` then separates a server that went quiet from one that was
// never there: (true, true, false) gives missing, (true, true, true) gives notAnswering.
CompactSound::Server CompactSound::server(bool answering, bool noSound, bool seen) {
    if (answering && !noSound) return Server::answering;
    return seen ? Server::notAnswering : Server::missing;
}

std::string CompactSound::serverNote(Server server) {
    switch (server) {
    case Server::answering:
        return {};
    case Server::notAnswering:
        return "The sound server isn't answering. Sound controls come back when it does.";
    case Server::missing:
        return "No sound server is running. Sound controls appear when one starts.";
    }
    return {};
}

} // namespace tavrix::app
