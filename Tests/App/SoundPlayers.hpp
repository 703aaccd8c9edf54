#pragma once

// Players and recorders for the live sound tests: the sound server's own tool runs from copies under a
// folder of the test's own, each with a desktop entry that names it, because the router counts programs
// under /usr as the system's and leaves them out. The players play a generated tone.

#include "Support/SoundServerTestSupport.hpp"
#include "TavrixKit/Platform/AudioSystem.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace tavrix::test {

/// A temporary folder of named programs and their desktop entries, $XDG_DATA_HOME pointing at it while the
/// object lives; every program started through it ends with it.
class SoundPlayers {
public:
    /// `label` names the folder (with this process's id).
    explicit SoundPlayers(const std::string& label)
        : folder_(std::filesystem::temp_directory_path() / (label + "-" + std::to_string(::getpid()))) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = old;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "data" / "applications");
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        writeTone(folder_ / "tone.wav", 120);
    }
    ~SoundPlayers() {
        children_.clear();
        if (oldDataHome_)
            ::setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SoundPlayers(const SoundPlayers&) = delete;
    SoundPlayers& operator=(const SoundPlayers&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    /// Makes the program `key` (a folder name) called `tool` ("paplay" plays, "parecord" records: the sound
    /// tool picks its part by its file name), shown as `name`; returns its path.
    std::filesystem::path add(const std::string& key, const std::string& tool, const std::string& name) {
        const auto program = folder_ / "bin" / key / tool;
        std::filesystem::create_directories(program.parent_path());
        std::filesystem::copy_file(std::filesystem::canonical("/usr/bin/paplay"), program,
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(folder_ / "data" / "applications" / ("sound-" + key + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program.string() << "\n";
        return program;
    }

    /// Starts `program` (made by `add`) with `arguments`; its id.
    pid_t start(const std::filesystem::path& program, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), program.string());
        children_.push_back(std::make_unique<Subprocess>(std::move(arguments)));
        return children_.back()->pid();
    }

    /// Plays the tone through the player `key` (made by `add` as "paplay"). The client name carries this
    /// process's id, so what the server remembers of its stream reaches no other stream. No `device`: the
    /// default output.
    pid_t play(const std::string& key, const std::string& clientName, const std::string& device = {}) {
        std::vector<std::string> arguments{"--client-name=" + clientName + " " + std::to_string(::getpid())};
        if (!device.empty()) arguments.push_back("--device=" + device);
        arguments.push_back((folder_ / "tone.wav").string());
        return start(folder_ / "bin" / key / "paplay", std::move(arguments));
    }

    /// The playback stream of a child process; absent until it plays.
    static std::optional<platform::PlaybackStream> streamOf(platform::AudioSystem& audio, pid_t pid) {
        for (const auto& c : audio.clients())
            if (c.pid == pid)
                for (const auto& s : audio.playbackStreams())
                    if (s.client == c.id) return s;
        return std::nullopt;
    }

    /// A mono 16-bit 8 kHz WAV of a 440 Hz tone, long enough to outlast the test.
    static void writeTone(const std::filesystem::path& path, int seconds) {
        const std::uint32_t rate = 8000, samples = rate * static_cast<std::uint32_t>(seconds), bytes = samples * 2;
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + bytes);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(bytes);
        for (std::uint32_t i = 0; i < samples; ++i)
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * i / rate))));
    }

private:
    std::filesystem::path folder_;
    std::optional<std::string> oldDataHome_;
    std::vector<std::unique_ptr<Subprocess>> children_;
};

} // namespace tavrix::test
