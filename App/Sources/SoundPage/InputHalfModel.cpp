/*
 * Keeps the microphone half of the page current by repeating a turn: read the devices and the
 * listing in the background, post the result back, store it, rebuild the state map and set a timer
 * for the next turn. Going on screen, getting another monitor or a device change starts a new loop
 * with its own number, by which results and timers of older loops are recognised. The setters
 * change the stored values themselves as well as writing to the device, so the page follows
 * without waiting for a reading. Background jobs work on copies and the audio system's pointer,
 * not on the model's members.
 */
#include "SoundPage/InputHalfModel.hpp"

#include "Monitor.hpp"
#include "QtText.hpp"
#include "SoundPage/SoundPage.hpp"
#include "TavrixKit/Readers/MicrophoneReader.hpp"

#include <memory>

namespace tavrix::app {

namespace {
platform::AudioSystem* defaultAudio = nullptr;
// Built on first use, so it does not depend on the order in which static objects are initialised.
InputHalfModel::Listing& defaultListing() {
    static InputHalfModel::Listing listing;
    return listing;
}
} // namespace

void InputHalfModel::useByDefault(platform::AudioSystem* audio, Listing listing) {
    defaultAudio = audio;
    defaultListing() = std::move(listing);
}

InputHalfModel::InputHalfModel(QObject* parent) : QObject(parent), audio_(defaultAudio), listing_(defaultListing()) {
    recompute();
}

InputHalfModel::~InputHalfModel() {
    cancelTimer();
}

platform::AudioSystem& InputHalfModel::audio() const {
    return audio_ ? *audio_ : platform::systemAudioSystem();
}

void InputHalfModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    // This has to come before `monitor_` changes: the timer id belongs to the old monitor's
    // scheduler, and the cancel is sent through `monitor_`.
    cancelTimer();
    disconnect(versionConnection_);
    monitor_ = monitor;
    if (monitor_)
        versionConnection_ = connect(monitor_, &Monitor::audioDevicesVersionChanged, this, [this] {
            // Off screen a device change needs no reading, since `setActive` starts with a fresh
            // one.
            if (active_) restart();
        });
    emit monitorChanged();
    if (active_) restart();
}

void InputHalfModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        // Put on screen anew: start empty.
        inputs_.clear();
        current_.reset();
        level_.reset();
        muted_.reset();
        users_.clear();
        // Loop numbers start at 1, so 0 lets the first result that arrives be stored. `loops_`
        // itself is not reset, which keeps every number unique across visits to the page.
        usersLoop_ = 0;
        recompute();
        restart();
    } else {
        cancelTimer();
        // No loop is ever numbered 0, so a turn still under way can't match and set another timer.
        loop_ = 0;
    }
    emit activeChanged();
}

void InputHalfModel::restart() {
    cancelTimer();
    // With the pending timer cancelled and a new number current, only one chain of turns goes on;
    // a reading already running finishes but does not schedule.
    loop_ = ++loops_;
    turn(loop_);
}

void InputHalfModel::cancelTimer() {
    if (timer_ && monitor_ && monitor_->services().scheduler) monitor_->services().scheduler->cancel(*timer_);
    timer_.reset();
}

// Static and given only the audio system, so it can run on another thread without touching the
// model. Without a default input, level and mute stay empty, which `recompute` tells apart from a
// level of 0 and from not muted.
InputHalfModel::Reading InputHalfModel::readDevices(platform::AudioSystem& a) {
    Reading r;
    r.inputs = SoundController::inputs(a);
    r.current = SoundController::defaultInputID(a);
    r.level = r.current ? SoundController::inputVolume(*r.current, a) : std::nullopt;
    r.muted = r.current ? SoundController::isInputMuted(*r.current, a) : std::nullopt;
    return r;
}

void InputHalfModel::take(const Reading& r) {
    inputs_ = r.inputs;
    current_ = r.current;
    level_ = r.level;
    muted_ = r.muted;
    recompute();
}

// Without a monitor or its background the job runs here and is done before this returns.
void InputHalfModel::inBackground(std::function<void()> job) const {
    const MonitorServices* services = monitor_ ? &monitor_->services() : nullptr;
    if (services && services->background)
        services->background(std::move(job));
    else
        job();
}

void InputHalfModel::turn(std::uint64_t loop) {
    if (!active_ || loop != loop_ || !monitor_) return;
    const MonitorServices& services = monitor_->services();
    // The job gets its own copy of the listing, so a later `setListing` can't change it while it
    // is being called.
    Listing listing = listing_ ? listing_ : Listing([] { return MicrophoneReader::appsUsingInput(); });
    // The result may come back after the model is destroyed; the guarded pointer is then null and
    // the result is dropped.
    QPointer<InputHalfModel> self(this);
    auto post = services.post;
    // Storing and going on are decided separately. If a device change starts loop 5 while loop 4
    // is reading, loop 4's result is still shown when it arrives first, but dropped once loop 5
    // has stored its own. Either way only loop 5 sets the next timer.
    auto stored = [self, loop](Reading reading, std::vector<std::string> users) {
        if (!self) return;
        // What an older loop read never replaces a newer loop's reading.
        if (loop >= self->usersLoop_ && self->active_) {
            self->usersLoop_ = loop;
            self->users_ = std::move(users);
            self->take(reading);
        }
        if (!self->active_ || loop != self->loop_ || !self->monitor_) return;
        auto* scheduler = self->monitor_->services().scheduler;
        if (!scheduler) return;
        self->cancelTimer();
        // The pause counts from the stored result, not from the start of the turn, so a slow
        // listing delays the next turn instead of overlapping with it.
        self->timer_ = scheduler->after(Seconds(pauseSeconds), [self, loop] {
            if (!self) return;
            // The timer has fired, so its id is forgotten before the turn; otherwise a later
            // cancel would use a spent id.
            self->timer_.reset();
            self->turn(loop);
        });
    };
    platform::AudioSystem* audio = &this->audio();
    // Both are needed: without `post` a background job would have no way to bring its result back,
    // so the reading is then done here.
    if (services.background && post) {
        services.background([audio, listing, post, stored] {
            auto reading = readDevices(*audio);
            auto users = listing();
            post([stored, reading = std::move(reading), users = std::move(users)]() mutable {
                stored(std::move(reading), std::move(users));
            });
        });
    } else {
        stored(readDevices(*audio), listing());
    }
}

// A single reading outside the loop: it leaves the microphone's users and the timer alone, and
// works off screen or without a monitor too.
void InputHalfModel::read() {
    platform::AudioSystem* audio = &this->audio();
    QPointer<InputHalfModel> self(this);
    const MonitorServices* services = monitor_ ? &monitor_->services() : nullptr;
    auto post = services ? services->post : std::function<void(std::function<void()>)>();
    if (services && services->background && post) {
        services->background([audio, post, self] {
            auto reading = readDevices(*audio);
            post([self, reading = std::move(reading)] {
                if (self) self->take(reading);
            });
        });
    } else {
        take(readDevices(*audio));
    }
}

void InputHalfModel::chooseInput(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= inputs_.size()) return;
    // Copied, because a reading may replace `inputs_` before the background job runs.
    const AudioOutput device = inputs_[static_cast<std::size_t>(index)];
    // The picker shows the choice at once; the new device's level and mute state follow with the
    // reading requested after the write.
    current_ = device.id;
    recompute();
    platform::AudioSystem* audio = &this->audio();
    inBackground([audio, device] { SoundController::setInput(device, *audio); });
    read();
}

void InputHalfModel::setLevel(double value) {
    if (!current_) return;
    const std::uint32_t id = *current_;
    // Raising the level of a muted input also unmutes it, while a value of 0 leaves the mute as it
    // is. The job writes the level first, so a device muted at 0.3 and set to 0.5 comes back at
    // 0.5.
    const bool unmute = value > 0 && muted_.value_or(false);
    platform::AudioSystem* audio = &this->audio();
    inBackground([audio, id, value, unmute] {
        SoundController::setInputVolume(value, id, *audio);
        if (unmute) SoundController::setInputMuted(false, id, *audio);
    });
    level_ = value;
    if (unmute) muted_ = false;
    recompute();
}

void InputHalfModel::setMuted(bool muted) {
    if (!current_) return;
    const std::uint32_t id = *current_;
    platform::AudioSystem* audio = &this->audio();
    inBackground([audio, id, muted] { SoundController::setInputMuted(muted, id, *audio); });
    // The level is kept, so unmuting brings back the figure shown before.
    muted_ = muted;
    recompute();
}

void InputHalfModel::recompute() {
    QVariantMap state;
    QStringList names;
    for (const auto& input : inputs_)
        names.append(qt(input.name));
    state.insert(QStringLiteral("inputs"), names);
    state.insert(QStringLiteral("inputIndex"), SoundPage::inputIndex(inputs_, current_));
    const Figure figure = SoundPage::inputFigure(level_, muted_);
    state.insert(QStringLiteral("figureValue"), qt(figure.value));
    state.insert(QStringLiteral("figureUnit"), qt(figure.unit));
    // The map holds 0 for an unreadable level and false for an unreadable mute state; `hasLevel`
    // and `canMute` tell these from real values.
    state.insert(QStringLiteral("hasLevel"), level_.has_value());
    state.insert(QStringLiteral("level"), level_.value_or(0));
    state.insert(QStringLiteral("muted"), muted_.value_or(false));
    state.insert(QStringLiteral("canMute"), muted_.has_value());
    // An output's monitor is no input. With no input at all the level control stays, without a value and
    // disabled; only a device whose level can't be read gets the sentence in its place.
    state.insert(QStringLiteral("showSentence"), !level_ && !inputs_.empty());
    state.insert(QStringLiteral("sentence"),
                 inputs_.empty() ? QString()
                                 : QStringLiteral("This microphone’s level can’t be changed from the computer."));
    state.insert(QStringLiteral("users"), qt(SoundPage::inputUsers(users_)));
    // Most readings in a quiet period equal the last one; stopping here spares QML a signal after
    // each of them.
    if (state == state_) return;
    state_ = std::move(state);
    emit stateChanged();
}

} // namespace tavrix::app
