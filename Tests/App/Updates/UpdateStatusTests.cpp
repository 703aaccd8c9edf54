/*
 * Checks the sentence that tells when updates were last checked, calling UpdateStatus::text with
 * fixed moments. The current time and the locale are passed in, so the results depend neither on
 * the day of the run nor on the machine's language. The first test walks through the wording from
 * not set up to an older date; the second varies the locale.
 */
#include "Updates/UpdateStatus.hpp"

#include <gtest/gtest.h>

using namespace tavrix::app;

TEST(SettingsWindowUpdateStatus, saysWhenUpdatesWereLastChecked) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime now(QDate(2026, 12, 14), QTime(15, 30));
    const QDateTime todayAt(QDate(2026, 12, 14), QTime(9, 5));
    const QDateTime yesterdayAt(QDate(2026, 12, 13), QTime(23, 59));
    const QDateTime threeDaysAgo(QDate(2026, 12, 11), QTime(12, 0));
    // Formatted by the same locale as the text under test, so the spacing before AM or PM may
    // follow Qt's locale data.
    const QString time = english.toString(QTime(9, 5), QLocale::ShortFormat);

    // A check time is given here too: false for the first argument wins over it.
    EXPECT_EQ(UpdateStatus::text(false, todayAt, now, english), "Updates aren't set up in this build");
    EXPECT_EQ(UpdateStatus::text(true, std::nullopt, now, english), "Not checked yet");
    EXPECT_EQ(UpdateStatus::text(true, todayAt, now, english), "Last checked today at " + time);
    EXPECT_EQ(UpdateStatus::text(true, yesterdayAt, now, english),
              "Last checked yesterday at " + english.toString(QTime(23, 59), QLocale::ShortFormat));
    EXPECT_EQ(UpdateStatus::text(true, threeDaysAgo, now, english), "Last checked Dec 11, 2026");
    // Just after midnight, a check at 23:59 is yesterday's.
    EXPECT_EQ(UpdateStatus::text(true, yesterdayAt, QDateTime(QDate(2026, 12, 14), QTime(0, 1)), english)
                  .startsWith("Last checked yesterday at "),
              true);
}

TEST(SettingsWindowUpdateStatus, anOlderCheckShowsTheLocalesAbbreviatedDate) {
    const QDateTime now(QDate(2026, 12, 14), QTime(15, 30));
    const QDateTime threeDaysAgo(QDate(2026, 12, 11), QTime(12, 0));
    struct Case {
        QLocale locale;
        const char* text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Last checked Dec 11, 2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Last checked 11 Dec 2026"},
        {QLocale(QLocale::German, QLocale::Germany), "Last checked 11. Dez. 2026"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "Last checked 2026年12月11日"},
    };
    // Both sides are compared as UTF-8, which the Japanese text needs.
    for (const auto& c : cases)
        EXPECT_EQ(UpdateStatus::text(true, threeDaysAgo, now, c.locale).toStdString(), c.text)
            << c.locale.name().toStdString();
}
