/*
 * Caches the desktop's colour scheme and animation setting, read from the settings portal on the
 * session bus. Creation subscribes to changes, asks for both values and waits a bounded time;
 * after that, signals and late answers update the cache and call the observer. When the bus comes
 * back, the proxy is rebuilt and both values are read again. Separate mutexes guard the cached
 * state, the proxy and the observer, and the state lock is released before the observer runs, so
 * the observer may call the getters.
 */
#include "TavrixKit/Platform/Linux/LinuxAppearance.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <string>
#include <utility>

namespace tavrix::platform {

namespace {

/// Older portals wrap the value of Read in a second variant.
sdbus::Variant unwrapped(sdbus::Variant value) {
    // A plain value passes through unchanged; a variant holding a variant holding 1 is peeled to
    // the inner 1.
    while (value.containsValueOfType<sdbus::Variant>())
        value = value.get<sdbus::Variant>();
    return value;
}

// Takes the number signed or unsigned. A negative one such as -1 becomes 0 and so means no
// preference, while any other type gives absent, which callers treat as no answer.
std::optional<ColorScheme> colorSchemeOf(const sdbus::Variant& value) {
    if (value.containsValueOfType<std::uint32_t>()) return colorSchemeFromPortal(value.get<std::uint32_t>());
    if (value.containsValueOfType<std::int32_t>()) {
        auto v = value.get<std::int32_t>();
        return colorSchemeFromPortal(v < 0 ? 0u : static_cast<std::uint32_t>(v));
    }
    return std::nullopt;
}

std::optional<bool> booleanOf(const sdbus::Variant& value) {
    if (value.containsValueOfType<bool>()) return value.get<bool>();
    return std::nullopt;
}

} // namespace

// Values other than 1 and 2, such as 0 or 3, fall back to no preference instead of failing.
ColorScheme colorSchemeFromPortal(std::uint32_t value) {
    switch (value) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return ColorScheme::noPreference;
    }
}

// Null when the session bus cannot be opened or the proxy cannot be built. A portal that merely
// fails to answer still yields an object, with its values absent.
std::unique_ptr<LinuxAppearance> LinuxAppearance::create(std::chrono::milliseconds timeout) {
    std::unique_ptr<LinuxAppearance> appearance(new LinuxAppearance());
    try {
        auto connection = LinuxBusLink::open(LinuxBusLink::Bus::session);
        // The change signal is subscribed to before the values are asked for, so a change made
        // during the first read is not missed.
        appearance->build(*connection);
        // The handlers keep this raw pointer, which holds because the destructor stops the link
        // before the members go away.
        LinuxAppearance* self = appearance.get();
        appearance->link_ =
            std::make_unique<LinuxBusLink>(LinuxBusLink::Bus::session, std::move(connection),
                                           LinuxBusLink::Handlers{[self](sdbus::IConnection& next) {
                                                                      self->build(next);
                                                                      self->readAgain();
                                                                  },
                                                                  [self](const std::string&) {
                                                                      // Declared before the lock, so it is destroyed after
                                                                      // it: the old proxy goes away with the mutex already
                                                                      // released.
                                                                      std::unique_ptr<sdbus::IProxy> gone;
                                                                      std::lock_guard lock(self->proxyMutex_);
                                                                      gone = std::move(self->proxy_);
                                                                  }});
    } catch (const sdbus::Error&) {
        return nullptr;
    }
    appearance->readInitial(timeout);
    return appearance;
}

LinuxAppearance::~LinuxAppearance() {
    // Ends the bus thread first, so that no signal handler runs while the members go away; the proxy goes
    // before its connection.
    if (link_) link_->stop();
    proxy_.reset();
    link_.reset();
}

// Runs at creation and again for each new connection. The proxy is published only once its signal
// handler is registered.
void LinuxAppearance::build(sdbus::IConnection& connection) {
    auto proxy = sdbus::createProxy(connection, std::string(kPortalName), std::string(kPortalPath));
    proxy->uponSignal("SettingChanged")
        .onInterface(std::string(kSettingsInterface))
        .call([this](const std::string& space, const std::string& key, const sdbus::Variant& value) {
            settingChanged(space, key, value);
        });
    proxy->finishRegistration();
    std::lock_guard lock(proxyMutex_);
    proxy_ = std::move(proxy);
}

// On the bus thread, once the bus is back: the answers count as changes, as the signal's would.
void LinuxAppearance::readAgain() {
    // The handler for a lost bus takes the proxy away under the same mutex.
    std::lock_guard lock(proxyMutex_);
    for (const auto& pair :
         {std::pair(kAppearanceNamespace, kColorSchemeKey), std::pair(kInterfaceNamespace, kAnimationsKey)}) {
        const std::string space(pair.first);
        const std::string key(pair.second);
        proxy_->callMethodAsync("Read")
            .onInterface(std::string(kSettingsInterface))
            .withTimeout(std::chrono::seconds(5))
            .withArguments(space, key)
            .uponReplyInvoke([this, space, key](const sdbus::Error* error, sdbus::Variant value) {
                // On an error the cached value stays as it was; an unchanged answer does not reach
                // the observer.
                if (!error) settingChanged(space, key, value);
            });
    }
}

void LinuxAppearance::readInitial(std::chrono::milliseconds timeout) {
    // Both questions go out at once; together they wait at most `timeout`. An answer that comes later is
    // still taken (and reported to the observer), unless a change signal was newer.
    auto ask = [&](std::string_view space, std::string_view key) {
        try {
            std::lock_guard lock(proxyMutex_);
            // Thrown to reach the catch below, so a lost bus counts as a failed answer.
            if (!proxy_) throw sdbus::Error("org.freedesktop.DBus.Error.Disconnected", "the bus is gone");
            proxy_->callMethodAsync("Read")
                .onInterface(std::string(kSettingsInterface))
                .withTimeout(timeout)
                .withArguments(std::string(space), std::string(key))
                .uponReplyInvoke([this, space, key](const sdbus::Error* error, sdbus::Variant value) {
                    // The two views are captured without copying their text, so what is passed to
                    // this lambda must outlive the reply, as the constants do.
                    initialAnswer(space, key, error ? std::nullopt : std::optional(unwrapped(std::move(value))));
                });
        } catch (const sdbus::Error&) {
            // A question that could not be sent is still counted; otherwise the wait below would
            // run its full length.
            initialAnswer(space, key, std::nullopt);
        }
    };
    ask(kAppearanceNamespace, kColorSchemeKey);
    ask(kInterfaceNamespace, kAnimationsKey);
    std::unique_lock lock(stateMutex_);
    // The extra 50 ms lets the calls' own timeout errors arrive first: with a timeout of 200 ms
    // the wait ends after 250 ms at the latest, or as soon as both answers are counted.
    answered_.wait_for(lock, timeout + std::chrono::milliseconds(50), [this] { return answers_ == 2; });
    // From here on an answer is late: the caller has already read the values, so it is told of the change.
    waitingForAnswers_ = false;
}

void LinuxAppearance::initialAnswer(std::string_view space, std::string_view key,
                                    const std::optional<sdbus::Variant>& value) {
    bool changed = false;
    {
        std::lock_guard lock(stateMutex_);
        // Errors count too, since the waiter needs two outcomes, not two values.
        ++answers_;
        // A value already present came from a signal and is newer than this answer, so it is kept.
        if (value && space == kAppearanceNamespace && key == kColorSchemeKey && !colorScheme_) {
            colorScheme_ = colorSchemeOf(*value);
            // During the initial wait the caller has not read anything yet, so the observer is
            // told only of late values.
            changed = colorScheme_.has_value() && !waitingForAnswers_;
        } else if (value && space == kInterfaceNamespace && key == kAnimationsKey && !animations_) {
            animations_ = booleanOf(*value);
            changed = animations_.has_value() && !waitingForAnswers_;
        }
    }
    answered_.notify_all();
    if (changed) notify();
}

void LinuxAppearance::notify() {
    // Held during the call, so when another thread replaces the observer, it waits for a running
    // one to finish.
    std::lock_guard lock(observerMutex_);
    try {
        if (observer_) observer_();
    } catch (...) {
        // runs on the bus thread, which nothing may leave by an exception
    }
}

void LinuxAppearance::settingChanged(const std::string& space, const std::string& key, const sdbus::Variant& value) {
    {
        std::lock_guard lock(stateMutex_);
        sdbus::Variant plain = unwrapped(value);
        if (space == kAppearanceNamespace && key == kColorSchemeKey) {
            auto scheme = colorSchemeOf(plain);
            // An unreadable value or a repeat changes nothing: with dark cached, a signal of 1 is
            // dropped, while 2 stores light and notifies.
            if (!scheme || scheme == colorScheme_) return;
            colorScheme_ = scheme;
        } else if (space == kInterfaceNamespace && key == kAnimationsKey) {
            auto enabled = booleanOf(plain);
            if (!enabled || enabled == animations_) return;
            animations_ = enabled;
        } else {
            return;
        }
    }
    // Reached only after a real change, with the state lock already released.
    notify();
}

// Absent until a readable value has arrived; losing the bus does not clear it.
std::optional<ColorScheme> LinuxAppearance::colorScheme() const {
    std::lock_guard lock(stateMutex_);
    return colorScheme_;
}

std::optional<bool> LinuxAppearance::animationsEnabled() const {
    std::lock_guard lock(stateMutex_);
    return animations_;
}

// Earlier changes are not replayed to a new observer, and an empty one turns notification off.
void LinuxAppearance::setObserver(Observer observer) {
    std::lock_guard lock(observerMutex_);
    observer_ = std::move(observer);
}

// Takes the next variant from the message and decodes it by the same rules as the live values,
// absent for an unexpected type inside it.
std::optional<ColorScheme> portalColorScheme(sdbus::Message& message) {
    sdbus::Variant value;
    message >> value;
    return colorSchemeOf(unwrapped(std::move(value)));
}

std::optional<bool> portalAnimationsEnabled(sdbus::Message& message) {
    sdbus::Variant value;
    message >> value;
    return booleanOf(unwrapped(std::move(value)));
}

} // namespace tavrix::platform
