// The Insights page's texts and figures, its findings, and when its model loads a report.
#include "Insights/Finding.hpp"
#include "Insights/InsightsPage.hpp"
#include "Insights/InsightsPageModel.hpp"
#include "Model/StoreStatus.hpp"
#include "MonitorRig.hpp"
#include "TestSettings.hpp"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;
using namespace tavrix::app;

namespace {

/// Local noon of a day given as seconds since 1970 (the dates are shown in local time).
WallTime day(int y, int m, int d) {
    // Without a zone the time counts as local. Noon is far from both midnights, so a small shift
    // cannot move it to another day.
    QDateTime t(QDate(y, m, d), QTime(12, 0));
    return wallTimeFromSeconds1970(static_cast<double>(t.toSecsSinceEpoch()));
}

AppTotal total(std::string name, double cpu, double memory = 0, double written = 0, double in = 0, double out = 0) {
    AppTotal a;
    // The id is built before the name is moved away in the next line, so the two must not be
    // swapped.
    a.id = "/apps/" + name + ".desktop";
    a.name = std::move(name);
    a.bundlePath = a.id;
    a.cpuSeconds = cpu;
    a.averageMemory = memory;
    a.diskWritten = written;
    a.networkIn = in;
    a.networkOut = out;
    return a;
}

AppTotal systemEntry(double cpu) {
    AppTotal a;
    a.id = AppIdentity::system().id;
    a.name = "Linux System";
    a.cpuSeconds = cpu;
    // The large figures are bait: they are above every limit for a finding, so a rule that forgot
    // to leave the system out would name it.
    a.averageMemory = 9e9;
    a.diskWritten = 9e9;
    a.networkIn = 9e9;
    return a;
}

class English : public ::testing::Test {
protected:
    // The expected texts hold English day names and a decimal point, so they depend on the default
    // locale. TearDown sets the system's locale again for other tests.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

using InsightsPageTexts = English;
using Findings = English;

} // namespace

TEST_F(InsightsPageTexts, durationsEnergiesAndBytes) {
    // The unit is chosen before rounding, so 59.5 gives "60 s" and not "1 m". Seconds are rounded,
    // but from a minute on the rest is cut: 119 gives "1 m", and 7500 = 2 * 3600 + 300 gives "2 h
    // 5 m". Small negative values count as 0, while values that are not finite or far too large in
    // either direction give a dash.
    struct Case {
        double seconds;
        const char* text;
    } durations[] = {
        {-5, "0 s"},       {0, "0 s"},        {45.4, "45 s"},     {59.5, "60 s"},
        {60, "1 m"},       {119, "1 m"},      {754, "12 m"},      {3599, "59 m"},
        {3600, "1 h 0 m"}, {7500, "2 h 5 m"}, {11100, "3 h 5 m"}, {std::nan(""), "–"},
        {INFINITY, "–"},   {-INFINITY, "–"},  {1e300, "–"},       {-1e300, "–"},
    };
    for (const auto& c : durations)
        EXPECT_EQ(InsightsPage::duration(c.seconds), c.text) << c.seconds;

    // An unknown energy gives a dash, a known zero gives "0". The switch to kWh looks at the
    // unrounded value: 999.6 stays in Wh although it is shown as 1000.
    struct EnergyCase {
        std::optional<double> wh;
        Figure figure;
    } energies[] = {
        {std::nullopt, {"–", "Wh"}}, {0, {"0", "Wh"}},         {999.6, {"1000", "Wh"}},
        {1000, {"1.0", "kWh"}},      {12345, {"12.3", "kWh"}},
    };
    for (const auto& c : energies)
        EXPECT_EQ(InsightsPage::energy(c.wh), c.figure) << c.wh.value_or(-1);

    // Converting a double that does not fit the integer type is undefined in C++, so the edges are
    // pinned: NaN and negatives give 0, too large values the maximum, and a fraction is cut off.
    EXPECT_EQ(InsightsPage::wholeBytes(std::nan("")), 0u);
    EXPECT_EQ(InsightsPage::wholeBytes(-5), 0u);
    EXPECT_EQ(InsightsPage::wholeBytes(1234.9), 1234u);
    EXPECT_EQ(InsightsPage::wholeBytes(1e30), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(InsightsPage::wholeBytes(INFINITY), std::numeric_limits<std::uint64_t>::max());
}

TEST_F(InsightsPageTexts, periodReadsTheSettingWithinBounds) {
    // Only whole numbers above 0 are taken, and above 365 they are capped. Zero, negatives and
    // values of another type, such as "7", 7.5 or true, give the default of 30.
    struct Case {
        std::optional<SettingsStore::Value> stored;
        std::int64_t days;
    } cases[] = {
        {std::nullopt, 30}, {7, 7},     {30, 30},  {14, 14},  {0, 30},    {-3, 30},
        {400, 365},         {365, 365}, {"7", 30}, {7.5, 30}, {true, 30},
    };
    for (const auto& c : cases) {
        test::MapSettings settings;
        // Without a stored value the key stays absent, which is a case of its own and not the same
        // as a stored zero.
        if (c.stored) settings.set("insightsDays", *c.stored);
        EXPECT_EQ(InsightsPage::period(settings), c.days) << (c.stored ? c.stored->dump() : "none");
    }
}

TEST_F(InsightsPageTexts, warmingUpDayCountsFromOneToSeven) {
    // The day is the number of full days plus one: 2.5 gives day 3 and 6.999 gives day 7. From 7.0
    // on there is none.
    struct Case {
        double days;
        std::optional<int> day;
    } cases[] = {{0, 1}, {0.01, 1}, {2.5, 3}, {6.2, 7}, {6.999, 7}, {7.0, std::nullopt}, {12, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(InsightsPage::warmingUpDay(c.days), c.day) << c.days;
}

TEST_F(InsightsPageTexts, summaryOfAnEmptyAndAFullReport) {
    InsightsReport empty;
    // The two days are known but idle, so each still gets a bar of the lowest height, 2, with its
    // flag off.
    empty.dailyCPU = {{day(2026, 3, 2), 0}, {day(2026, 3, 3), 0}};
    auto cards = InsightsPage::summary(empty);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].title, "Average CPU");
    EXPECT_EQ(cards[0].figure, (Figure{"–", "%"}));
    EXPECT_EQ(cards[1].figure, (Figure{"–", "GB"}));
    EXPECT_EQ(cards[2].figure, (Figure{"–", "Wh"}));
    EXPECT_EQ(cards[3].figure, (Figure{"–", "GB"})); // no minute at all: nothing known was written
    EXPECT_EQ(cards[0].bars, (std::vector<InsightsPage::Bar>{{2, false}, {2, false}}));
    EXPECT_TRUE(cards[1].bars.empty());

    InsightsReport full;
    full.averageCPU = 0.234;
    // This is 12 GiB and is shown as "12.0 GB", so memory is divided by 1024 three times. Data
    // written to disk uses decimal units, where 150'000'000'000 gives "150".
    full.averageMemoryUsed = 12'884'901'888;
    full.energyWattHours = 999.6;
    full.diskWritten = 150'000'000'000;
    full.dailyCPU = {{day(2026, 3, 2), 0.1}, {day(2026, 3, 3), 0.4}, {day(2026, 3, 4), 0.001}};
    cards = InsightsPage::summary(full);
    EXPECT_EQ(cards[0].figure, (Figure{"23", "%"}));
    EXPECT_EQ(cards[1].figure, (Figure{"12.0", "GB"}));
    EXPECT_EQ(cards[2].figure, (Figure{"1000", "Wh"}));
    EXPECT_EQ(cards[3].figure, (Figure{"150", "GB"}));
    // The highest day is 30 high and the others are scaled to it: 0.1 / 0.4 * 30 = 7.5. The last
    // day would be 0.075 high and is raised to 2, but its flag stays on because it had some use.
    EXPECT_EQ(cards[0].bars, (std::vector<InsightsPage::Bar>{{7.5, true}, {30, true}, {2, true}}));
    full.diskWritten = 1'234'000'000'000;
    full.energyWattHours = 1000;
    cards = InsightsPage::summary(full);
    EXPECT_EQ(cards[2].figure, (Figure{"1.0", "kWh"}));
    EXPECT_EQ(cards[3].figure, (Figure{"1.2", "TB"}));
}

TEST_F(InsightsPageTexts, rhythmScalesBarsAndNamesTheBusiestHour) {
    // An empty report still gives 24 bars, one for each hour, at the lowest height of 3 and with
    // the flag off.
    InsightsReport report;
    auto r = InsightsPage::rhythm(report);
    ASSERT_EQ(r.bars.size(), 24u);
    EXPECT_EQ(r.caption, "Average CPU by hour of the day.");
    for (const auto& bar : r.bars)
        EXPECT_EQ(bar, (InsightsPage::Bar{3, false}));
    EXPECT_EQ(r.busiestDay, "–");

    // Two hours share the top value, and the caption has to name the earlier one, 09:00.
    report.cpuByHour[9] = 0.5;
    report.cpuByHour[14] = 0.5;
    report.cpuByHour[3] = 0.01; // below 3/110 of the top: 3 high but in full colour
    report.hoursAwake = 0.5;
    report.busiestDay = DayValue{day(2026, 3, 3), 0.4};
    r = InsightsPage::rhythm(report);
    EXPECT_EQ(r.caption, "Average CPU by hour. Busiest around 09:00.");
    EXPECT_EQ(r.bars[9], (InsightsPage::Bar{110, true}));
    // The scaled height is 0.01 / 0.5 * 110 = 2.2, which is raised to 3. The flag tells it from
    // the hour without any use in the next line.
    EXPECT_EQ(r.bars[3], (InsightsPage::Bar{3, true}));
    EXPECT_EQ(r.bars[0], (InsightsPage::Bar{3, false}));
    EXPECT_EQ(r.awake, "30 m");
    EXPECT_EQ(r.busiestDay, "Tue, Mar 3");

    InsightsReport tiny;
    // The scale never goes below 0.01, so a nearly idle machine does not get full-height bars:
    // 0.005 / 0.01 * 110 = 55.
    tiny.cpuByHour[5] = 0.005; // scaled against 0.01
    EXPECT_EQ(InsightsPage::rhythm(tiny).bars[5], (InsightsPage::Bar{55, true}));
}

TEST_F(InsightsPageTexts, heaviestAppsShowsTheFirstSix) {
    InsightsReport report;
    // The apps are added heaviest first, so the sixth row has to be App5.
    for (int i = 0; i < 10; ++i)
        report.apps.push_back(total("App" + std::to_string(i), 1000 - i));
    report.apps[0].cpuSeconds = 11100;
    report.apps[0].averageMemory = 2147483648.0;
    report.apps[0].diskWritten = 5 * 1048576.0;
    // An app without a bundle path keeps its row, and the gap is passed on.
    report.apps[1].bundlePath.reset();
    auto rows = InsightsPage::heaviestApps(report);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].cpuTime, "3 h 5 m");
    EXPECT_EQ(rows[0].memory, "2.0 GB");
    EXPECT_EQ(rows[0].written, "5 MB");
    EXPECT_FALSE(rows[1].bundlePath);
    EXPECT_EQ(rows[5].name, "App5");
    // With fewer than six apps there are as many rows as apps, with no padding.
    report.apps.resize(3);
    EXPECT_EQ(InsightsPage::heaviestApps(report).size(), 3u);
}

TEST_F(Findings, rulesAtTheirBoundaries) {
    // Each case starts from an empty report and fills in only what its rule looks at. The expected
    // findings are compared in order, so an extra or misplaced one fails too.
    struct Case {
        const char* what;
        std::function<void(InsightsReport&)> fill;
        std::vector<std::pair<std::string, Section::Kind>> findings; ///< title and page
    } cases[] = {
        {"nothing", [](InsightsReport&) {}, {}},
        {"60 s in all gives no CPU finding",
         [](auto& r) {
             // The total is 30 + 30 = 60 seconds, and the rule needs more than 60.
             r.apps = {total("Editor", 30), systemEntry(30)};
         },
         {}},
        {"the system counts in the total",
         [](auto& r) {
             // Now the total is 61 and Editor's share 30.5 / 61 = 50%. The system entry comes
             // first with equal time, but it is never the one named.
             r.apps = {systemEntry(30.5), total("Editor", 30.5)};
         },
         {{"Editor used 50% of all CPU time", Section::cpu}}},
        {"only the system entry", [](auto& r) { r.apps = {systemEntry(5000)}; }, {}},
        {"memory, disk and network exactly at their limits",
         [](auto& r) {
             // The limits are 500 million bytes of memory, 1 billion written and 500 million over
             // the network, with both directions added: 250 + 250. A value equal to its limit
             // gives no finding.
             r.apps = {total("Editor", 1, 500'000'000, 1'000'000'000)};
             r.networkApps = {total("Browser", 0, 0, 0, 250'000'000, 250'000'000)};
         },
         {}},
        {"one byte more",
         [](auto& r) {
             // The network sum is now 500'000'001. The system entry in the list below has far more
             // traffic and comes first, but is passed over.
             r.apps = {total("Editor", 1, 500'000'001, 1'000'000'001)};
             r.networkApps = {systemEntry(0), total("Browser", 0, 0, 0, 250'000'001, 250'000'000)};
         },
         {{"Editor used the most memory", Section::memory},
          {"Editor wrote 1.0 GB", Section::disk},
          {"Browser used 0.5 GB of data", Section::network}}},
        {"a tie names the earlier app",
         [](auto& r) {
             r.apps = {total("First", 1, 6e8), total("Second", 1, 6e8)};
         },
         {{"First used the most memory", Section::memory}}},
        {"one active day gives no busiest day",
         [](auto& r) {
             // A day with a value of 0 does not count as active, so only one of the two days does,
             // and one day cannot be compared with another.
             r.busiestDay = DayValue{day(2026, 3, 3), 0.4};
             r.dailyCPU = {{day(2026, 3, 2), 0}, {day(2026, 3, 3), 0.4}};
         },
         {}},
        {"two active days",
         [](auto& r) {
             r.busiestDay = DayValue{day(2026, 3, 3), 0.4};
             r.dailyCPU = {{day(2026, 3, 2), 0.1}, {day(2026, 3, 3), 0.4}};
         },
         {{"Your busiest day was Tuesday, Mar 3", Section::cpu}}},
    };
    for (const auto& c : cases) {
        InsightsReport report;
        c.fill(report);
        auto findings = Finding::make(report);
        // Has to stop the test on a mismatch, because the loop below indexes the expected list by
        // the position of the real findings.
        ASSERT_EQ(findings.size(), c.findings.size()) << c.what;
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].title, c.findings[i].first) << c.what;
            EXPECT_EQ(findings[i].section, c.findings[i].second) << c.what;
        }
    }
}

TEST_F(Findings, detailsAndOrder) {
    InsightsReport report;
    // The system's time counts in the total: 754 / (754 + 246) = 75.4%, shown as 75%.
    report.apps = {total("Editor", 754, 2147483648.0, 1.5e9), systemEntry(246)};
    report.busiestDay = DayValue{day(2026, 3, 3), 0.404};
    report.dailyCPU = {{day(2026, 3, 2), 0.1}, {day(2026, 3, 3), 0.404}};
    report.networkApps = {total("Browser", 0, 0, 0, 2e9, 5e8)};
    // The order of the list is kept, not sorted by count: the first device makes the title, the
    // next two the detail, and the fourth is dropped although Pen has the highest count.
    report.deviceCharges = {{"Buds", 3}, {"Mouse", 2}, {"Pad", 1}, {"Pen", 4}};
    // The expected order is CPU, memory, disk, busiest day, network and charging, whatever order
    // the report was filled in.
    auto f = Finding::make(report);
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0].title, "Editor used 75% of all CPU time");
    EXPECT_EQ(f[0].detail, "12 m of CPU time in this period.");
    EXPECT_EQ(f[1].detail, "About 2.0 GB on average.");
    EXPECT_EQ(f[2].title, "Editor wrote 1.5 GB");
    EXPECT_EQ(f[2].detail, "The most data written to your disk by one app.");
    EXPECT_EQ(f[3].detail, "Average CPU of 40% that day.");
    EXPECT_EQ(f[4].title, "Browser used 2.5 GB of data");
    EXPECT_EQ(f[4].detail, "2.0 GB downloaded, 0.5 GB uploaded in this period.");
    EXPECT_EQ(f[5].title, "Buds needed charging 3 times");
    EXPECT_EQ(f[5].detail, "Also charged: Mouse twice, Pad once.");
    EXPECT_EQ(f[5].section, Section::bluetooth);

    // With only one device there is nothing else to list, so the detail says where the count comes
    // from.
    report.deviceCharges = {{"Buds", 2}};
    f = Finding::make(report);
    EXPECT_EQ(f.back().title, "Buds needed charging twice");
    EXPECT_EQ(f.back().detail, "Counted from its battery level while connected.");
}

namespace {

/// The app model with a history whose reports the test answers by hand.
struct InsightsRig {
    test::MonitorRig rig;
    struct Request {
        int days;
        std::function<void(InsightsReport)> done;
    };
    // Requests stay here unanswered, in the order they were made, so a test decides when each
    // report arrives and can let a later one come first.
    std::vector<Request> requests;
    int deletes = 0;
    // Read by build, so a test has to change it before that call.
    bool store = true;

    Monitor& build() {
        auto services = rig.services();
        if (store) {
            // The callbacks hold the rig's address, so it must stay in place while the monitor
            // lives.
            services.report = [this](int days, WallTime, std::function<void(InsightsReport)> done) {
                requests.push_back({days, std::move(done)});
            };
            services.deleteHistory = [this] { ++deletes; };
        }
        // The services are handed over at construction, so they have to be complete by now.
        rig.monitor = std::make_unique<Monitor>(services);
        return *rig.monitor;
    }
    // Takes the position of a request in the order of asking. The request stays in the list, so
    // later positions do not shift.
    void answer(std::size_t i, double daysOfData) {
        InsightsReport r;
        r.daysOfData = daysOfData;
        requests.at(i).done(r);
    }
};

} // namespace

// Time moves only through the rig's advance, so no real waiting takes place. The number of
// requests shows when the model asks, and the report it holds shows which answers it accepts.
TEST(InsightsPageModel, loadsOnAppearEveryMinuteAndAtOnceOnAPeriodChange) {
    InsightsRig h;
    Monitor& monitor = h.build();
    InsightsPageModel model;
    model.setMonitor(&monitor);
    EXPECT_TRUE(h.requests.empty()); // never while hidden
    model.setActive(true);
    ASSERT_EQ(h.requests.size(), 1u);
    EXPECT_EQ(h.requests[0].days, 30);
    EXPECT_FALSE(model.hasReport());
    h.rig.advance(120);
    EXPECT_EQ(h.requests.size(), 1u); // the next load waits for this report
    h.answer(0, 3.2);
    EXPECT_TRUE(model.hasReport());
    // 3.2 days are three full days plus a part, so this is day 4.
    EXPECT_EQ(model.warmingUpText(), "Day 4 of 7");
    // The minute runs from the answer, not from the request: 59.9 seconds after it nothing is
    // asked, and 0.1 more brings the second request.
    h.rig.advance(59.9);
    EXPECT_EQ(h.requests.size(), 1u);
    h.rig.advance(0.1);
    ASSERT_EQ(h.requests.size(), 2u);

    // A new period: asked at once, the old report stays until the new one comes, the old load is dropped.
    model.setDays(7);
    EXPECT_EQ(h.rig.settings->integer("insightsDays", 0), 7);
    ASSERT_EQ(h.requests.size(), 3u);
    EXPECT_EQ(h.requests[2].days, 7);
    EXPECT_TRUE(model.hasReport());
    // Request 1 was still open when the period changed. Its 9 days must not replace the 3.2 on
    // show, which belong to the last accepted answer.
    h.answer(1, 9); // the cancelled loop's answer
    EXPECT_EQ(model.report()->daysOfData, 3.2);
    h.answer(2, 8);
    EXPECT_EQ(model.report()->daysOfData, 8);
    // Here 0 stands for no warming up, as 8 days are past the first seven.
    EXPECT_EQ(model.warmingUpDay(), 0);
    h.rig.advance(60);
    EXPECT_EQ(h.requests.size(), 4u);

    // Off screen: no loads; back on screen: starts without a report.
    model.setActive(false);
    // This answer comes after the page was hidden and has to be dropped, or the page would come
    // back with a report below.
    h.answer(3, 10);
    h.rig.advance(600);
    EXPECT_EQ(h.requests.size(), 4u);
    model.setActive(true);
    EXPECT_FALSE(model.hasReport());
    // Coming back asks at once instead of waiting for the next full minute.
    EXPECT_EQ(h.requests.size(), 5u);
}

TEST(InsightsPageModel, deletingReloadsAndAnOlderAnswerNeverReplacesANewerOne) {
    InsightsRig h;
    Monitor& monitor = h.build();
    InsightsPageModel model;
    model.setMonitor(&monitor);
    model.setActive(true);
    h.answer(0, 12);
    // Deleting asks for a new report right away, as request 1, while the minute loop started by
    // the first answer keeps running and makes request 2.
    model.deleteHistory();
    EXPECT_EQ(h.deletes, 1);
    ASSERT_EQ(h.requests.size(), 2u);
    h.rig.advance(60); // the loop's own reload
    ASSERT_EQ(h.requests.size(), 3u);
    h.answer(2, 0.001); // the newer request answers first
    h.answer(1, 12);
    // Had the late answer with 12 days been taken, there would be no warming-up text at all. The
    // 0.001 days of the newer one give day 1.
    EXPECT_EQ(model.warmingUpText(), "Day 1 of 7");
}

TEST(InsightsPageModel, withoutAStoreTheReportNeverComes) {
    InsightsRig h;
    h.store = false;
    Monitor& monitor = h.build();
    InsightsPageModel model;
    model.setMonitor(&monitor);
    model.setActive(true);
    // Five minutes cover several turns of the loop, and still no report may appear.
    h.rig.advance(300);
    EXPECT_FALSE(model.hasReport());
}

// The notice depends on both the report and the shared history status. The status is changed here
// with no new load in between, so the model has to read it afresh.
TEST(InsightsPageModel, historyThatIsOffIsSaidWithItsReasonInsteadOfWarmingUp) {
    InsightsRig h;
    Monitor& monitor = h.build();
    InsightsPageModel model;
    model.setMonitor(&monitor);
    model.setActive(true);
    EXPECT_FALSE(model.noticeShown()); // no report yet
    h.answer(0, 0);                    // an empty report: what an off store gives

    struct Case {
        HistoryStatus status;
        bool shown;
        const char* title;
        const char* text;
        int day;
    };
    // Only the off state replaces the warming-up notice, shows its own reason and sets the day to
    // 0. A failing store keeps the notice and the day, because history is still being gathered as
    // far as the page is concerned.
    const Case cases[] = {
        {{HistoryStatus::State::recording, ""},
         true,
         "Insights are warming up",
         "Your first full report appears after 7 days of use. Here\u2019s what Tavrix has seen so far.",
         1},
        {{HistoryStatus::State::off, "History is off for this run: the folder cannot be written."},
         true,
         "History is off",
         "History is off for this run: the folder cannot be written.",
         0},
        {{HistoryStatus::State::failing, "The history cannot be written (disk full)."},
         true,
         "Insights are warming up",
         "Your first full report appears after 7 days of use. Here\u2019s what Tavrix has seen so far.",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        StoreStatus::shared().setHistoryStatus(c.status);
        EXPECT_EQ(model.noticeShown(), c.shown);
        EXPECT_EQ(model.noticeTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(model.noticeText(), QString::fromUtf8(c.text));
        EXPECT_EQ(model.warmingUpDay(), c.day);
    }

    // Seven days and more: no warming-up card, but history that is off still says so.
    StoreStatus::shared().setHistoryStatus({HistoryStatus::State::off, "History is off for this run: no folder."});
    // One minute after the first answer the loop asks again, which makes this request 1.
    h.rig.advance(60);
    h.answer(1, 9);
    EXPECT_TRUE(model.noticeShown());
    EXPECT_EQ(model.noticeTitle(), "History is off");
    // The status object is shared by the whole process, so ending on recording also keeps the off
    // state from reaching later tests.
    StoreStatus::shared().setHistoryStatus({HistoryStatus::State::recording, ""});
    EXPECT_FALSE(model.noticeShown());
}
