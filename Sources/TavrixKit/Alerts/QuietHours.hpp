#pragma once

#include "TavrixKit/Support/Clock.hpp"

#include <chrono>
#include <optional>

namespace tavrix {

/// The time zone in which the hour of a date is read.
class Calendar {
public:
    /// The machine's local time zone, as it is at each question.
    static Calendar current() { return Calendar(std::nullopt); }
    /// A zone at a fixed distance from UTC (east positive).
    static Calendar fixed(std::chrono::seconds utcOffset) { return Calendar(utcOffset); }

    /// The hour of the day (0 to 23) at `date`.
    int hour(WallTime date) const;

private:
    explicit Calendar(std::optional<std::chrono::seconds> offset) : offset_(offset) {}
    std::optional<std::chrono::seconds> offset_;
};

/// The night window in which the alert centre drops alerts when the "quietHours" setting is on:
/// from 22:00 until 07:59:59.
struct QuietHours {
    static constexpr int start = 22;
    static constexpr int end = 8;

    static bool contains(WallTime date, const Calendar& calendar);
};

} // namespace tavrix
