/*
 * Words the time of the last update check as one line of text. line supplies the current time,
 * text chooses the wording, and abbreviatedDate serves the days that are neither today nor
 * yesterday.
 */
#include "Updates/UpdateStatus.hpp"

#include <QRegularExpression>

namespace tavrix::app {

QString UpdateStatus::abbreviatedDate(const QDate& date, const QLocale& locale) {
    // The locale's long date without its weekday and with the month's short name: "Dec 11, 2026",
    // "11 Dec 2026", "11. Dez. 2026". A long form that loses its month or year that way gives the short form.
    static const QRegularExpression weekday(QStringLiteral("^d{3,4}[^dMy']*|[\\s,]*d{3,4}"));
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // "dddd, MMMM d, yyyy" loses "dddd, " here and ends as "MMM d, yyyy" after the next step. The
    // second alternative removes a weekday further on, together with the commas and spaces before
    // it.
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    if (!pattern.contains(QLatin1Char('M')) || !pattern.contains(QLatin1Char('y')) ||
        !pattern.contains(QLatin1Char('d')))
        return locale.toString(date, QLocale::ShortFormat);
    return locale.toString(date, pattern);
}

QString UpdateStatus::text(bool isConfigured, std::optional<QDateTime> lastCheck, const QDateTime& now,
                           const QLocale& locale) {
    if (!isConfigured) return QStringLiteral("Updates aren't set up in this build");
    if (!lastCheck || !lastCheck->isValid()) return QStringLiteral("Not checked yet");
    const QDateTime local = lastCheck->toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    // Calendar days decide, not elapsed hours: a check at 23:50 reads as yesterday when it is
    // 00:10 now.
    if (local.date() == today) return QStringLiteral("Last checked today at ") + time;
    if (local.date() == today.addDays(-1)) return QStringLiteral("Last checked yesterday at ") + time;
    return QStringLiteral("Last checked ") + abbreviatedDate(local.date(), locale);
}

QString UpdateStatus::line(bool isConfigured, const QDateTime& lastCheck) const {
    return text(isConfigured, lastCheck.isValid() ? std::optional<QDateTime>(lastCheck) : std::nullopt,
                QDateTime::currentDateTime());
}

} // namespace tavrix::app
