#pragma once

// A small sound server world for the per-app sound tests: two outputs, apps as clients with playback
// streams, and an identity look-up that knows the test's apps by pid.

#include "Support/FakeAudioSystem.hpp"
#include "TavrixKit/Audio/AudioApps.hpp"

#include <map>
#include <memory>
#include <string>

namespace tavrix::test {

struct AudioTestWorld {
    FakeAudioSystem audio;
    /// pid → (app id, name); a pid not here is a tool. Start times change when a pid is reused.
    std::map<std::int32_t, std::pair<std::string, std::string>> apps;
    std::map<std::int32_t, std::uint64_t> starts;
    int origins = 0; ///< identity look-ups made

    AudioTestWorld() {
        audio.outputs = {FakeAudioSystem::device(1, "Speakers", "speakers"),
                         FakeAudioSystem::device(2, "Headphones", "headphones")};
        audio.defaultOutput = 1;
    }

    std::shared_ptr<AudioAppLookup> lookup() {
        return std::make_shared<AudioAppLookup>(
            [this](std::int32_t pid) -> std::optional<std::uint64_t> {
                auto it = starts.find(pid);
                return it == starts.end() ? std::optional<std::uint64_t>(1) : it->second;
            },
            [this](std::int32_t pid) -> std::optional<platform::ProcessOrigin> {
                ++origins;
                auto it = apps.find(pid);
                if (it == apps.end()) return platform::ProcessOrigin{"/usr/bin/tool" + std::to_string(pid), {}};
                return platform::ProcessOrigin{"/usr/bin/app", AppIdentity{AppIdentity::Kind::app, it->second.first}};
            },
            [this](const AppIdentity& identity) {
                for (const auto& [pid, app] : apps)
                    if (app.first == identity.id) return app.second;
                return identity.id;
            });
    }

    /// An app's client (id = client) with one playback stream (id = stream) on `output`.
    void addApp(std::int32_t pid, const std::string& name, std::uint32_t client, std::uint32_t stream,
                bool playing = true, std::uint32_t output = 1) {
        apps[pid] = {"/usr/share/applications/" + name + ".desktop", name};
        audio.audioClients.push_back({client, pid, false});
        if (stream) addStream(client, stream, playing, output, "sink-input-by-application-name:" + name);
    }
    void addStream(std::uint32_t client, std::uint32_t stream, bool playing, std::uint32_t output = 1,
                   std::string key = {}) {
        audio.playback.push_back({stream, client, output, playing, {0.8, 0.8}, false, std::move(key)});
    }
    void setPlaying(std::uint32_t stream, bool playing) {
        if (auto* s = audio.findStream(stream)) s->running = playing;
    }
    void removeApp(std::int32_t pid) {
        std::vector<std::uint32_t> gone;
        std::erase_if(audio.audioClients, [&](const platform::AudioClient& c) {
            if (c.pid != pid) return false;
            gone.push_back(c.id);
            return true;
        });
        std::erase_if(audio.playback, [&](const platform::PlaybackStream& s) {
            return s.client && std::find(gone.begin(), gone.end(), *s.client) != gone.end();
        });
    }
    static std::string id(const std::string& name) { return "/usr/share/applications/" + name + ".desktop"; }
};

} // namespace tavrix::test
