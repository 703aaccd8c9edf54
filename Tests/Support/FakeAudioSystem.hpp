#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrix::test {

/// An audio system whose devices, defaults and streams a test sets directly. Outputs and inputs have separate
/// ids, as on the server, so a test can tell which side an operation used. Writes are applied and recorded.
class FakeAudioSystem final : public platform::AudioSystem {
public:
    struct Device {
        platform::AudioDevice info;
        std::vector<double> channels{0.5, 0.5};
        std::optional<bool> muted = false;
    };

    struct VolumeWrite {
        platform::AudioScope scope;
        std::uint32_t id;
        double fraction;
        bool operator==(const VolumeWrite&) const = default;
    };

    bool reachable = true;
    std::vector<Device> outputs, inputs;
    std::optional<std::uint32_t> defaultOutput, defaultInput;
    std::vector<platform::CaptureStream> streams;
    std::vector<VolumeWrite> volumeWrites;
    int muteWrites = 0;

    static Device device(std::uint32_t id, std::string name, std::string uid, std::uint32_t transport = 0) {
        return {{id, std::move(name), std::move(uid), transport}};
    }

    /// Calls every watcher as the server's thread would.
    void emit(platform::AudioDeviceChange change) {
        std::lock_guard<std::mutex> lock(watchMutex_);
        for (auto& [token, handler] : watchers_)
            handler(change);
    }

    std::size_t watcherCount() {
        std::lock_guard<std::mutex> lock(watchMutex_);
        return watchers_.size();
    }

    bool isReachable() override { return reachable; }

    std::vector<platform::AudioDevice> devices(platform::AudioScope scope) override {
        std::vector<platform::AudioDevice> out;
        if (!reachable) return out;
        for (const auto& d : side(scope))
            out.push_back(d.info);
        return out;
    }

    std::optional<platform::AudioDevice> device(platform::AudioScope scope, std::uint32_t id) override {
        auto* d = find(scope, id);
        if (!d) return std::nullopt;
        return d->info;
    }

    std::optional<std::uint32_t> defaultDevice(platform::AudioScope scope) override {
        if (!reachable) return std::nullopt;
        return scope == platform::AudioScope::output ? defaultOutput : defaultInput;
    }

    bool setDefaultDevice(platform::AudioScope scope, std::uint32_t id) override {
        if (!find(scope, id)) return false;
        (scope == platform::AudioScope::output ? defaultOutput : defaultInput) = id;
        return true;
    }

    std::vector<double> channelVolumes(platform::AudioScope scope, std::uint32_t id) override {
        auto* d = find(scope, id);
        return d ? d->channels : std::vector<double>{};
    }

    bool setVolume(platform::AudioScope scope, std::uint32_t id, double fraction) override {
        auto* d = find(scope, id);
        if (!d) return false;
        volumeWrites.push_back({scope, id, fraction});
        std::fill(d->channels.begin(), d->channels.end(), fraction);
        return true;
    }

    std::optional<bool> isMuted(platform::AudioScope scope, std::uint32_t id) override {
        auto* d = find(scope, id);
        return d ? d->muted : std::nullopt;
    }

    bool setMuted(platform::AudioScope scope, std::uint32_t id, bool muted) override {
        auto* d = find(scope, id);
        if (!d || !d->muted) return false;
        ++muteWrites;
        d->muted = muted;
        return true;
    }

    std::vector<platform::CaptureStream> captureStreams() override {
        return reachable ? streams : std::vector<platform::CaptureStream>{};
    }

    std::uint64_t watchDevices(ChangeHandler handler) override {
        std::lock_guard<std::mutex> lock(watchMutex_);
        watchers_.emplace(++lastToken_, std::move(handler));
        return lastToken_;
    }

    void unwatchDevices(std::uint64_t token) override {
        std::lock_guard<std::mutex> lock(watchMutex_);
        watchers_.erase(token);
    }

private:
    std::vector<Device>& side(platform::AudioScope scope) {
        return scope == platform::AudioScope::output ? outputs : inputs;
    }

    Device* find(platform::AudioScope scope, std::uint32_t id) {
        if (!reachable) return nullptr;
        auto& list = side(scope);
        auto it = std::find_if(list.begin(), list.end(), [&](const Device& d) { return d.info.id == id; });
        return it == list.end() ? nullptr : &*it;
    }

    std::mutex watchMutex_;
    std::map<std::uint64_t, ChangeHandler> watchers_;
    std::uint64_t lastToken_ = 0;
};

} // namespace tavrix::test
