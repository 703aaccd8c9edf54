#pragma once

#include <chrono>

namespace tavrix {

using WallTime = std::chrono::system_clock::time_point;
using MonoTime = std::chrono::steady_clock::time_point;
using Seconds = std::chrono::duration<double>;

/// The two clocks every timing rule reads: wall time (dates, history buckets, quiet hours, alert episodes) and
/// monotonic time (every interval a rate divides by, and the spacing of slow readings), which keeps counting
/// through a suspend and never moves when the wall clock is set. Injected so rules can be driven by a virtual
/// clock in tests.
class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime now() const = 0;
    virtual MonoTime monotonicNow() const = 0;
};

/// The real clocks.
class SystemClock final : public Clock {
public:
    WallTime now() const override { return std::chrono::system_clock::now(); }
    MonoTime monotonicNow() const override { return std::chrono::steady_clock::now(); }

    static const Clock& shared() {
        static const SystemClock clock;
        return clock;
    }
};

/// Seconds from `from` to `to`; negative when `to` comes first.
inline double secondsBetween(WallTime from, WallTime to) {
    return std::chrono::duration<double>(to - from).count();
}

/// Seconds since 1 January 2001 (the reference date of stored alert memory).
constexpr double kReferenceDateOffset = 978307200.0;

inline double secondsSince1970(WallTime t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}
inline double secondsSinceReferenceDate(WallTime t) {
    return secondsSince1970(t) - kReferenceDateOffset;
}
inline WallTime wallTimeFromSeconds1970(double s) {
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(s)));
}
inline WallTime wallTimeFromReferenceDate(double s) {
    return wallTimeFromSeconds1970(s + kReferenceDateOffset);
}

} // namespace tavrix
