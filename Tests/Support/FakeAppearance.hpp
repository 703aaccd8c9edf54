/*
 * Holds the two appearance answers and one observer behind a mutex, so a test can change them
 * while other threads read. A setter stores its value, releases the lock and then runs the
 * observer.
 */
#pragma once

#include "TavrixKit/Platform/Appearance.hpp"

#include <mutex>
#include <optional>

namespace tavrix::platform {

/// An appearance whose answers a test sets; each change calls the observer at once, on the caller's thread.
class FakeAppearance final : public Appearance {
public:
    std::optional<ColorScheme> colorScheme() const override {
        std::lock_guard lock(mutex_);
        return scheme_;
    }
    std::optional<bool> animationsEnabled() const override {
        std::lock_guard lock(mutex_);
        return animations_;
    }
    void setObserver(Observer observer) override {
        std::lock_guard lock(mutex_);
        observer_ = std::move(observer);
    }

    void setColorScheme(std::optional<ColorScheme> scheme) {
        {
            std::lock_guard lock(mutex_);
            scheme_ = scheme;
        }
        notify();
    }
    void setAnimationsEnabled(std::optional<bool> enabled) {
        {
            std::lock_guard lock(mutex_);
            animations_ = enabled;
        }
        notify();
    }

private:
    // Copies the observer under the lock and calls it after release, because the observer may read
    // the new value back through a getter, which takes the same non-recursive mutex. An empty
    // observer is skipped.
    void notify() {
        Observer observer;
        {
            std::lock_guard lock(mutex_);
            observer = observer_;
        }
        if (observer) observer();
    }

    mutable std::mutex mutex_;
    std::optional<ColorScheme> scheme_;
    std::optional<bool> animations_;
    Observer observer_;
};

} // namespace tavrix::platform
