#pragma once

#include "TavrixKit/Support/Clock.hpp"

#include <cstdint>
#include <functional>

namespace tavrix {

/// Runs work later on the thread that owns it (the app's main thread). Pauses are measured on the continuous
/// clock, which keeps counting through a suspend and never moves back when the wall clock is set. Timers are
/// one-shot; a cancelled or already-run timer may be cancelled again harmlessly.
class Scheduler {
public:
    using TimerId = std::uint64_t;

    virtual ~Scheduler() = default;
    /// The continuous clock's reading.
    virtual MonoTime now() const = 0;
    /// Runs `job` once, `delay` from now (at once on the next turn when `delay` is not positive).
    virtual TimerId after(Seconds delay, std::function<void()> job) = 0;
    /// Forgets a timer that has not run yet.
    virtual void cancel(TimerId id) = 0;
};

} // namespace tavrix
