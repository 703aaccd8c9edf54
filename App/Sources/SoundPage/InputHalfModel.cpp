#include "SoundPage/InputHalfModel.hpp"

#include "Monitor.hpp"
#include "SoundPage/SoundPage.hpp"
#include "TavrixKit/Readers/MicrophoneReader.hpp"
#include "ViewContext.hpp"

#include <memory>

namespace tavrix::app {

namespace {
platform::AudioSystem* defaultAudio = nullptr;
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
    cancelTimer();
    disconnect(versionConnection_);
    monitor_ = monitor;
    if (monitor_)
        versionConnection_ = connect(monitor_, &Monitor::audioDevicesVersionChanged, this, [this] {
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
        usersLoop_ = 0;
        recompute();
        restart();
    } else {
        cancelTimer();
        loop_ = 0;
    }
    emit activeChanged();
}

void InputHalfModel::restart() {
    cancelTimer();
    loop_ = ++loops_;
    turn(loop_);
}

void InputHalfModel::cancelTimer() {
    if (timer_ && monitor_ && monitor_->services().scheduler) monitor_->services().scheduler->cancel(*timer_);
    timer_.reset();
}

void InputHalfModel::turn(std::uint64_t loop) {
    if (!active_ || loop != loop_ || !monitor_) return;
    read();
    const MonitorServices& services = monitor_->services();
    Listing listing = listing_ ? listing_ : Listing([] { return MicrophoneReader::appsUsingInput(); });
    QPointer<InputHalfModel> self(this);
    auto post = services.post;
    auto stored = [self, loop](std::vector<std::string> users) {
        if (!self) return;
        // A listing of an older loop never replaces a newer loop's one.
        if (loop >= self->usersLoop_ && self->active_) {
            self->usersLoop_ = loop;
            self->users_ = std::move(users);
            self->recompute();
        }
        if (!self->active_ || loop != self->loop_ || !self->monitor_) return;
        auto* scheduler = self->monitor_->services().scheduler;
        if (!scheduler) return;
        self->cancelTimer();
        self->timer_ = scheduler->after(Seconds(pauseSeconds), [self, loop] {
            if (!self) return;
            self->timer_.reset();
            self->turn(loop);
        });
    };
    if (services.background && post) {
        services.background([listing, post, stored] {
            auto users = listing();
            post([stored, users = std::move(users)]() mutable { stored(std::move(users)); });
        });
    } else {
        stored(listing());
    }
}

void InputHalfModel::read() {
    platform::AudioSystem& a = audio();
    inputs_ = SoundController::inputs(a);
    current_ = SoundController::defaultInputID(a);
    level_ = current_ ? SoundController::inputVolume(*current_, a) : std::nullopt;
    muted_ = current_ ? SoundController::isInputMuted(*current_, a) : std::nullopt;
    recompute();
}

void InputHalfModel::chooseInput(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= inputs_.size()) return;
    SoundController::setInput(inputs_[static_cast<std::size_t>(index)], audio());
    read();
}

void InputHalfModel::setLevel(double value) {
    if (!current_) return;
    SoundController::setInputVolume(value, *current_, audio());
    level_ = value;
    if (value > 0 && muted_.value_or(false)) {
        SoundController::setInputMuted(false, *current_, audio());
        muted_ = false;
    }
    recompute();
}

void InputHalfModel::setMuted(bool muted) {
    if (!current_) return;
    SoundController::setInputMuted(muted, *current_, audio());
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
    state.insert(QStringLiteral("hasLevel"), level_.has_value());
    state.insert(QStringLiteral("level"), level_.value_or(0));
    state.insert(QStringLiteral("muted"), muted_.value_or(false));
    state.insert(QStringLiteral("canMute"), muted_.has_value());
    // An output's monitor is no input: with no input at all, say so in place of the level control.
    state.insert(QStringLiteral("showSentence"), !level_ || inputs_.empty());
    state.insert(QStringLiteral("sentence"),
                 inputs_.empty() ? QStringLiteral("This computer has no input device.")
                                 : QStringLiteral("This microphone’s level can’t be changed from the computer."));
    state.insert(QStringLiteral("users"), qt(SoundPage::inputUsers(users_)));
    if (state == state_) return;
    state_ = std::move(state);
    emit stateChanged();
}

} // namespace tavrix::app
