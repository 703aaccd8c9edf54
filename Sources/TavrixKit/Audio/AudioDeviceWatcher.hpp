#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace tavrix {

/// Calls one function whenever the device list, the default output or the default input changes: once per
/// change, with no debouncing (a new device that becomes the default output and the default input gives
/// three calls). Also called once when the sound server goes away and once when it comes back.
///
/// The function runs through the executor given, which decides the thread (the app passes one that posts to
/// its main thread); without an executor it runs directly on the watcher's own thread. Listens from its
/// creation until it is destroyed; no call starts after the destructor has returned, though a call already
/// handed to the executor may still run.
class AudioDeviceWatcher {
public:
    using Executor = std::function<void(std::function<void()>)>;

    explicit AudioDeviceWatcher(std::function<void()> changed, Executor executor = {},
                                platform::AudioSystem& audio = platform::systemAudioSystem());
    ~AudioDeviceWatcher();

    AudioDeviceWatcher(const AudioDeviceWatcher&) = delete;
    AudioDeviceWatcher& operator=(const AudioDeviceWatcher&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_; ///< shared with the thread, which may outlive a watcher destroyed from its call
    platform::AudioSystem& audio_;
    std::uint64_t token_ = 0;
    std::thread thread_;
};

} // namespace tavrix
