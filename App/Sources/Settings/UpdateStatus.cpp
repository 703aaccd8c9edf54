/*
 * Words the time of the last update check for the settings. `text` depends only on its arguments,
 * while `line` adds the current time and turns an invalid date into an absent one.
 */
#include "Settings/UpdateStatus.hpp"

namespace tavrix::app {

QString UpdateStatus::text(bool isConfigured, std::optional<QDateTime> lastCheck, const QDateTime& now,
                           const QLocale& locale) {
    if (!isConfigured) return QStringLiteral("Updates aren't set up in this build");
    if (!lastCheck || !lastCheck->isValid()) return QStringLiteral("Not checked yet");
    const QDateTime local = lastCheck->toLocalTime();
    // Local calendar days are compared, not hours: a check at 23:50 reads "yesterday" at 00:10.
    const QDate today = now.toLocalTime().date();
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    if (local.date() == today) return QStringLiteral("Last checked today at ") + time;
    if (local.date() == today.addDays(-1)) return QStringLiteral("Last checked yesterday at ") + time;
    // Dates older than yesterday, and any after today, are written out without a time.
    return QStringLiteral("Last checked ") + locale.toString(local.date(), QStringLiteral("MMM d, yyyy"));
}

QString UpdateStatus::line(bool isConfigured, const QDateTime& lastCheck) const {
    return text(isConfigured, lastCheck.isValid() ? std::optional<QDateTime>(lastCheck) : std::nullopt,
                QDateTime::currentDateTime());
}

} // namespace tavrix::app
