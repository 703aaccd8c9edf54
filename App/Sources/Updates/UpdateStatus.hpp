#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tavrix::app {

/// The line that says when updates were last checked (the About and Updates panes show it).
class UpdateStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// "Updates aren't set up in this build" when the updater is not configured; "Not checked yet" without a
    /// last check; otherwise "Last checked today at 9:05 AM", "Last checked yesterday at 9:05 AM" or
    /// "Last checked Dec 11, 2026", by the calendar days of `now` in local time. The time and the date
    /// follow `locale` (the date in its abbreviated style).
    static QString text(bool isConfigured, std::optional<QDateTime> lastCheck, const QDateTime& now,
                        const QLocale& locale = QLocale::system());

    /// The date in the locale's abbreviated style: the month's short name, no weekday ("Dec 11, 2026" in
    /// American English, "11 Dec 2026" in British English).
    static QString abbreviatedDate(const QDate& date, const QLocale& locale);

    /// For QML: an invalid `lastCheck` means none; now is the current time.
    Q_INVOKABLE QString line(bool isConfigured, const QDateTime& lastCheck) const;
};

} // namespace tavrix::app
