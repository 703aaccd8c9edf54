#include "TavrixKit/Audio/AudioDeviceWatcher.hpp"

#include <condition_variable>
#include <mutex>

namespace tavrix {

struct AudioDeviceWatcher::State {
    std::function<void()> changed;
    Executor executor;
    std::mutex mutex;
    std::condition_variable wake;
    std::uint64_t pending = 0;
    bool stopping = false;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stopping || pending > 0; });
            if (stopping) return;
            --pending;
            lock.unlock();
            if (executor)
                executor(changed);
            else
                changed();
            lock.lock();
        }
    }
};

AudioDeviceWatcher::AudioDeviceWatcher(std::function<void()> changed, Executor executor, platform::AudioSystem& audio)
    : state_(std::make_shared<State>()), audio_(audio) {
    state_->changed = std::move(changed);
    state_->executor = std::move(executor);
    thread_ = std::thread([state = state_] { state->run(); });
    // The audio system calls this on its own thread, where nothing may wait for the server: count the change
    // for our thread and return.
    token_ = audio_.watchDevices([state = state_.get()](platform::AudioDeviceChange) {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            ++state->pending;
        }
        state->wake.notify_one();
    });
}

AudioDeviceWatcher::~AudioDeviceWatcher() {
    audio_.unwatchDevices(token_); // first, and without our lock: the audio system may be calling us right now
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach(); // destroyed from its own call: the thread ends when that call returns
    else
        thread_.join();
}

} // namespace tavrix
