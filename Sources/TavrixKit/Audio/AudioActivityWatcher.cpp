/*
 * Turns bursts of stream events into single calls: the callback given to the audio system posts a
 * hop to the owner's thread, where `notify` arms one timer and drops further events until it
 * fires. Hops and timers hold the state only weakly, so one that outlives the watcher does
 * nothing.
 */
#include "TavrixKit/Audio/AudioActivityWatcher.hpp"

namespace tavrix {

struct AudioActivityWatcher::State {
    std::function<void()> changed;
    Scheduler* scheduler = nullptr;
    bool pending = false;
    bool alive = true;
    Scheduler::TimerId timer = 0;

    /// On the owner's thread.
    void notify(const std::shared_ptr<State>& self) {
        if (!alive || pending) return;
        pending = true;
        std::weak_ptr<State> weak = self;
        timer = scheduler->after(Seconds(kDebounce), [weak] {
            auto state = weak.lock();
            if (!state || !state->alive) return;
            // Cleared before the call, so a change arriving during it arms a new timer. The local
            // strong reference keeps the function alive if the call destroys the watcher.
            state->pending = false;
            state->changed();
        });
    }
};

AudioActivityWatcher::AudioActivityWatcher(std::function<void()> changed, Post post, Scheduler& scheduler,
                                           platform::AudioSystem& audio)
    : state_(std::make_shared<State>()), audio_(audio) {
    state_->changed = std::move(changed);
    state_->scheduler = &scheduler;
    std::weak_ptr<State> weak = state_;
    token_ = audio_.watchStreams([weak, post = std::move(post)] {
        auto hop = [weak] {
            if (auto state = weak.lock()) state->notify(state);
        };
        if (post)
            post(hop);
        else
            hop();
    });
}

AudioActivityWatcher::~AudioActivityWatcher() {
    audio_.unwatchStreams(token_);
    state_->alive = false;
    if (state_->pending) state_->scheduler->cancel(state_->timer);
}

} // namespace tavrix
