#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"
#include "TavrixKit/Support/Scheduler.hpp"

#include <functional>
#include <memory>

namespace tavrix {

/// Watches the sound server's clients and streams and calls one function, debounced: any number of changes
/// within 0.05 s give one call, 0.05 s after the first. Our own connection's streams (the level meters) never
/// count. The server's events arrive on its own thread; `post` hands each one to the owner's thread, where
/// the debounce runs on `scheduler` and `changed` is called. No call starts after the watcher is destroyed.
class AudioActivityWatcher {
public:
    using Post = std::function<void(std::function<void()>)>;
    static constexpr double kDebounce = 0.05;

    AudioActivityWatcher(std::function<void()> changed, Post post, Scheduler& scheduler,
                         platform::AudioSystem& audio = platform::systemAudioSystem());
    ~AudioActivityWatcher();

    AudioActivityWatcher(const AudioActivityWatcher&) = delete;
    AudioActivityWatcher& operator=(const AudioActivityWatcher&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
    platform::AudioSystem& audio_;
    std::uint64_t token_ = 0;
};

} // namespace tavrix
