#include "TavrixKit/Alerts/QuietHours.hpp"

#include <ctime>

namespace tavrix {

int Calendar::hour(WallTime date) const {
    using namespace std::chrono;
    if (offset_) {
        auto local = floor<seconds>(date.time_since_epoch()) + *offset_;
        auto intoDay = local - floor<days>(local);
        return static_cast<int>(duration_cast<hours>(intoDay).count());
    }
    std::time_t t = system_clock::to_time_t(date);
    // to_time_t truncates toward zero; a date just before 1970 belongs to the second before.
    if (system_clock::from_time_t(t) > date) --t;
    std::tm parts{};
    if (!localtime_r(&t, &parts)) return 0;
    return parts.tm_hour;
}

bool QuietHours::contains(WallTime date, const Calendar& calendar) {
    int h = calendar.hour(date);
    return h < end || h >= start;
}

} // namespace tavrix
