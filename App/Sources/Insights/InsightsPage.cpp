/*
 * Formats an insights report into the texts, figures and bar heights of its page. The functions
 * keep no state of their own: summary(), rhythm() and heaviestApps() assemble the cards and the
 * table from the smaller helpers. Absent figures show as kMissing. duration() and wholeBytes()
 * bound their input before converting it, because casting a double outside the integer's range is
 * undefined.
 */
#include "Insights/InsightsPage.hpp"

#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/NumberText.hpp"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tavrix::app::InsightsPage {

namespace {

std::string localDate(WallTime day, const char* format) {
    // Floored, not truncated, so times before 1970 round the same way as later ones: -0.5 becomes
    // -1, not 0. The date is then taken in local time.
    const auto seconds = static_cast<qint64>(std::floor(secondsSince1970(day)));
    QDate date = QDateTime::fromSecsSinceEpoch(seconds).date();
    return QLocale().toString(date, QString::fromLatin1(format)).toStdString();
}

} // namespace

std::string duration(double seconds) {
    // 2^63 s: beyond it the whole minutes no longer fit a signed 64-bit count.
    constexpr double limit = 9.2233720368547758e18;
    if (!std::isfinite(seconds) || seconds >= limit || seconds <= -limit) return kMissing;
    if (seconds < 60) return std::to_string(std::max<std::int64_t>(0, roundHalfAway(std::max(seconds, 0.0)))) + " s";
    // Whole minutes are cut, not rounded: 11159 s gives 185 minutes, shown as "3 h 5 m".
    const auto minutes = static_cast<std::int64_t>(seconds / 60);
    if (minutes < 60) return std::to_string(minutes) + " m";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " m";
}

Figure energy(std::optional<double> wattHours) {
    if (!wattHours || !std::isfinite(*wattHours)) return {kMissing, "Wh"};
    if (*wattHours >= 1000) return {fixed(*wattHours / 1000, 1), "kWh"};
    return {fixed(*wattHours, 0), "Wh"};
}

std::uint64_t wholeBytes(double bytes) {
    // Written as a negated test so that NaN, which fails every comparison, ends here too.
    if (!(bytes > 0)) return 0;
    // 2^64: the first double that no longer fits.
    if (bytes >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(bytes);
}

std::int64_t period(const SettingsStore& settings) {
    auto read = settings.readInt("insightsDays", 30);
    if (read.found != SettingsStore::Found::match || read.value < 1) return 30;
    return std::min<std::int64_t>(read.value, 365);
}

std::optional<int> warmingUpDay(double daysOfData) {
    // Negated for NaN as well, which then gives no card.
    if (!(daysOfData < 7)) return std::nullopt;
    // A started day counts as a whole one: 2.3 days of data is day 3, and 0 is lifted to day 1.
    return static_cast<int>(std::clamp(std::ceil(daysOfData), 1.0, 7.0));
}

std::string fullDay(WallTime day) {
    return localDate(day, "dddd, MMM d");
}

std::string shortDay(WallTime day) {
    return localDate(day, "ddd, MMM d");
}

std::vector<Bar> summaryBars(const std::vector<DayValue>& days) {
    double peak = 0;
    for (const auto& d : days)
        peak = std::max(peak, d.value);
    // Heights are relative to the period's own peak: with a peak of 0.5, a day at 0.25 gets 15,
    // and one at 0.01 would get 0.6 and is raised to 2. The lower bound on the peak prevents 0 / 0
    // when all days are zero.
    std::vector<Bar> bars;
    bars.reserve(days.size());
    for (const auto& d : days)
        bars.push_back({std::max(2.0, d.value / std::max(peak, 0.0001) * 30), d.value > 0});
    return bars;
}

std::vector<SummaryFigure> summary(const InsightsReport& report) {
    Figure cpu{kMissing, "%"};
    // The report holds CPU as a fraction, so 0.234 shows as 23.
    if (report.averageCPU) cpu.value = fixed(*report.averageCPU * 100, 0);
    Figure memory{kMissing, "GB"};
    if (report.averageMemoryUsed)
        memory.value = fixed(static_cast<double>(wholeBytes(*report.averageMemoryUsed)) / kGiB, 1);
    // A period without a single minute (history off, or not yet kept) wrote nothing known: no figure, as the others.
    const bool anyMinute = report.averageCPU || report.averageMemoryUsed || report.diskWritten > 0;
    const Figure written = anyMinute ? Format::capacity(wholeBytes(report.diskWritten)) : Figure{kMissing, "GB"};
    return {
        {"Average CPU", "cpu", "cpu", cpu, summaryBars(report.dailyCPU)},
        {"Average memory", "memorychip", "memory", memory, summaryBars(report.dailyMemory)},
        {"Energy used", "bolt.fill", "power", energy(report.energyWattHours), summaryBars(report.dailyEnergy)},
        {"Data written", "internaldrive", "disk", written, summaryBars(report.dailyWritten)},
    };
}

Rhythm rhythm(const InsightsReport& report) {
    double top = 0;
    std::optional<int> busiest;
    for (int h = 0; h < 24; ++h) {
        const auto& v = report.cpuByHour[static_cast<std::size_t>(h)];
        if (!v) continue;
        // The first hour with a value is taken even at 0, so an idle report still names an hour.
        // After that only a higher value wins, and ties stay with the earlier hour.
        if (!busiest || *v > top) {
            top = *v;
            busiest = h;
        }
    }
    Rhythm r;
    for (int h = 0; h < 24; ++h) {
        const auto& v = report.cpuByHour[static_cast<std::size_t>(h)];
        // The bound of 0.01 keeps a nearly idle report from filling the card: if the top hour is
        // 0.005, its bar is 55, not 110.
        double height = (v ? *v : 0) / std::max(top, 0.01) * 110;
        // An hour without data still gets a bar, so a bar's index stays its hour. The flag tells
        // such an hour from a measured 0.
        r.bars.push_back({std::isfinite(height) ? std::max(3.0, height) : 3.0, v.has_value()});
    }
    if (busiest) {
        char hour[12]; // room for any int
        std::snprintf(hour, sizeof hour, "%02d", *busiest);
        r.caption = std::string("Average CPU by hour. Busiest around ") + hour + ":00.";
    } else {
        r.caption = "Average CPU by hour of the day.";
    }
    r.awake = duration(report.hoursAwake * 3600);
    r.busiestDay = report.busiestDay ? shortDay(report.busiestDay->day) : std::string(kMissing);
    return r;
}

std::vector<AppRow> heaviestApps(const InsightsReport& report) {
    std::vector<AppRow> rows;
    for (const auto& app : report.apps) {
        // Keeps the report's order without sorting, and the system's entry is not filtered out
        // here as it is in the findings.
        if (rows.size() == 6) break;
        rows.push_back({app.id, app.name, app.bundlePath, duration(app.cpuSeconds),
                        Format::bytes(wholeBytes(app.averageMemory)), Format::bytes(wholeBytes(app.diskWritten))});
    }
    return rows;
}

std::string footer() {
    // Takes the number from the store's constant, so the sentence follows when the retention
    // changes.
    return "History stays on this computer. Tavrix keeps " + std::to_string(HistoryStore::keepDays) +
           " days and deletes older data automatically.";
}

} // namespace tavrix::app::InsightsPage
