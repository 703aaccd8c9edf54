#pragma once

#include "TavrixKit/Support/Clock.hpp"

namespace tavrix::test {

/// A clock that moves only when told. Wall and monotonic time advance together unless a test
/// sets the wall clock on its own (to model a clock set back or forward).
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double wallSeconds1970 = 1'800'000'000.0)
        : wall_(wallTimeFromSeconds1970(wallSeconds1970)), mono_(MonoTime{} + std::chrono::hours(1)) {}

    WallTime now() const override { return wall_; }
    MonoTime monotonicNow() const override { return mono_; }

    void advance(Seconds s) {
        auto d = std::chrono::duration_cast<std::chrono::nanoseconds>(s);
        wall_ += std::chrono::duration_cast<WallTime::duration>(d);
        mono_ += std::chrono::duration_cast<MonoTime::duration>(d);
    }
    void advance(double seconds) { advance(Seconds(seconds)); }
    void setWall(WallTime t) { wall_ = t; }
    void setWall(double seconds1970) { wall_ = wallTimeFromSeconds1970(seconds1970); }

private:
    WallTime wall_;
    MonoTime mono_;
};

} // namespace tavrix::test
