/*
 * Keeps an insights report fresh while its page is active and turns it into the texts and maps QML
 * binds to. A change of page state, monitor or period leads to restart, which opens a numbered
 * loop; request asks the monitor, and the answer stores the report and sets a timer for the next
 * load. Answers come through callbacks, so loop_, requests_ and shown_ decide whether one still
 * counts. The getters work out their values from report_ and the store's status when read.
 */
#include "Insights/InsightsPageModel.hpp"

#include "Insights/Finding.hpp"
#include "Insights/InsightsPage.hpp"
#include "Model/StoreStatus.hpp"
#include "Monitor.hpp"
#include "QtText.hpp"

#include <QCoreApplication>
#include <QMetaObject>

namespace tavrix::app {

namespace {

QVariantList barsForQml(const std::vector<InsightsPage::Bar>& bars) {
    QVariantList list;
    for (const auto& bar : bars)
        list.append(QVariantMap{{QStringLiteral("height"), bar.height}, {QStringLiteral("full"), bar.full}});
    return list;
}

} // namespace

// The notice depends on the store's status as well as on the report, and its properties notify
// through reportChanged, so a status change is passed on as that signal.
InsightsPageModel::InsightsPageModel(QObject* parent) : QObject(parent) {
    connect(&StoreStatus::shared(), &StoreStatus::changed, this, &InsightsPageModel::reportChanged);
}

InsightsPageModel::~InsightsPageModel() {
    cancelTimer();
}

void InsightsPageModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    // Must come before monitor_ is replaced: the timer id belongs to the old monitor's scheduler,
    // which cancelTimer reaches through monitor_.
    cancelTimer();
    monitor_ = monitor;
    daysSubscription_.reset();
    if (monitor_ && monitor_->services().settings) {
        QPointer<InsightsPageModel> self(this);
        daysSubscription_ = monitor_->services().settings->observe("insightsDays", [self](const auto&) {
            // The reload is queued to the application object's thread instead of running inside
            // the settings callback. The model may be gone by then, which the QPointer check
            // catches.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (!self) return;
                    // When the change came from setDays, the new period has already been read and
                    // loaded, so comparing with the old value avoids a second load.
                    const auto before = self->days_;
                    self->readDays();
                    if (self->days_ != before && self->active_) self->restart();
                },
                Qt::QueuedConnection);
        });
    }
    readDays();
    emit monitorChanged();
    if (active_) restart();
}

// Falls back to 30 days without a settings store and signals only a real change.
void InsightsPageModel::readDays() {
    std::int64_t days = 30;
    if (monitor_ && monitor_->services().settings) days = InsightsPage::period(*monitor_->services().settings);
    if (days != days_) {
        days_ = days;
        emit daysChanged();
    }
}

void InsightsPageModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        // A page put on screen anew starts without a report.
        if (report_) {
            report_.reset();
            emit reportChanged();
        }
        readDays();
        restart();
    } else {
        cancelTimer();
        // Loop numbers start at 1, so 0 matches no loop.
        loop_ = 0;
    }
    emit activeChanged();
}

void InsightsPageModel::setDays(int days) {
    if (monitor_ && monitor_->services().settings) monitor_->services().settings->set("insightsDays", days);
    const auto before = days_;
    readDays();
    if (!monitor_ || !monitor_->services().settings) {
        // Without a settings store the period lives just in this object and is limited here: 0
        // becomes 30, 7 stays 7, 400 becomes 365.
        days_ = days < 1 ? 30 : std::min(days, 365);
        if (days_ != before) emit daysChanged();
    }
    if (days_ != before && active_) restart();
}

void InsightsPageModel::restart() {
    cancelTimer();
    // The new number makes the previous loop stale: an answer still on its way carries the old
    // number and is dropped in request.
    loop_ = ++loops_;
    load(loop_);
}

void InsightsPageModel::load(std::uint64_t loop) {
    request(loop, true);
}

void InsightsPageModel::request(std::uint64_t loop, bool reschedule) {
    if (!monitor_) return;
    // Numbers follow the order of asking, not of answering. If the report of request 6 is shown
    // and 5 answers late, 5 < 6 keeps the older report off the page.
    const std::uint64_t number = ++requests_;
    QPointer<InsightsPageModel> self(this);
    monitor_->insights(days_, [self, loop, number, reschedule](std::optional<InsightsReport> report) {
        if (!self || !self->active_) return;
        // A loop's own answer counts only while that loop runs; a later request's answer wins over it.
        if (reschedule && loop != self->loop_) return;
        if (number < self->shown_) return;
        // An empty answer leaves the shown report and shown_ alone, yet a loop still goes on to
        // set its next timer.
        if (report) {
            self->shown_ = number;
            self->report_ = std::move(report);
            emit self->reportChanged();
        }
        if (reschedule && self->monitor_ && self->monitor_->services().scheduler) {
            self->cancelTimer();
            // The wait starts at the answer, not at the request, so a slow report pushes the next
            // load back.
            self->timer_ = self->monitor_->services().scheduler->after(Seconds(reloadSeconds), [self, loop] {
                if (!self) return;
                // This timer has fired, so its id is dropped before load and no later cancelTimer
                // tries to cancel it.
                self->timer_.reset();
                if (self->active_ && loop == self->loop_) self->load(loop);
            });
        }
    });
}

void InsightsPageModel::cancelTimer() {
    if (timer_ && monitor_ && monitor_->services().scheduler) monitor_->services().scheduler->cancel(*timer_);
    timer_.reset();
}

void InsightsPageModel::deleteHistory() {
    if (!monitor_) return;
    monitor_->deleteHistory();
    // Passing false makes this a one-off request: its answer sets no timer, so it adds no second
    // chain of reloads beside the running loop.
    request(loop_, false);
}

void InsightsPageModel::open(const QString& section) {
    emit navigate(section);
}

QString InsightsPageModel::historyOff() const {
    return StoreStatus::shared().historyOffText();
}

bool InsightsPageModel::noticeShown() const {
    return report_ && (!historyOff().isEmpty() || warmingUpDay() > 0);
}

QString InsightsPageModel::noticeTitle() const {
    if (!historyOff().isEmpty()) return QStringLiteral("History is off");
    return QStringLiteral("Insights are warming up");
}

QString InsightsPageModel::noticeText() const {
    const QString off = historyOff();
    if (!off.isEmpty()) return off;
    return QStringLiteral("Your first full report appears after 7 days of use. Here’s what Tavrix has seen so far.");
}

int InsightsPageModel::warmingUpDay() const {
    // History being off wins over warming up: the day is then 0, so title, text and day counter
    // cannot contradict each other.
    if (!report_ || !historyOff().isEmpty()) return 0;
    return InsightsPage::warmingUpDay(report_->daysOfData).value_or(0);
}

QString InsightsPageModel::warmingUpText() const {
    const int day = warmingUpDay();
    return day ? QStringLiteral("Day %1 of 7").arg(day) : QString();
}

QVariantList InsightsPageModel::summary() const {
    QVariantList list;
    if (!report_) return list;
    for (const auto& card : InsightsPage::summary(*report_)) {
        list.append(QVariantMap{{QStringLiteral("title"), qt(card.title)},
                                {QStringLiteral("symbol"), qt(card.symbol)},
                                {QStringLiteral("metric"), qt(card.metric)},
                                {QStringLiteral("value"), qt(card.figure.value)},
                                {QStringLiteral("unit"), qt(card.figure.unit)},
                                {QStringLiteral("bars"), barsForQml(card.bars)}});
    }
    return list;
}

QVariantList InsightsPageModel::findings() const {
    QVariantList list;
    if (!report_) return list;
    for (const auto& finding : Finding::make(*report_)) {
        list.append(QVariantMap{{QStringLiteral("title"), qt(finding.title)},
                                {QStringLiteral("detail"), qt(finding.detail)},
                                {QStringLiteral("section"), qt(finding.section.rawValue())},
                                {QStringLiteral("symbol"), qt(finding.section.symbol())},
                                {QStringLiteral("button"), QStringLiteral("Open ") + qt(finding.section.title())}});
    }
    return list;
}

QVariantList InsightsPageModel::apps() const {
    QVariantList list;
    if (!report_) return list;
    for (const auto& row : InsightsPage::heaviestApps(*report_)) {
        // A row without a bundle path gets an empty string, so QML finds the key with a string
        // value in each row.
        list.append(QVariantMap{{QStringLiteral("id"), qt(row.id)},
                                {QStringLiteral("name"), qt(row.name)},
                                {QStringLiteral("bundlePath"), row.bundlePath ? qt(*row.bundlePath) : QString()},
                                {QStringLiteral("cpuTime"), qt(row.cpuTime)},
                                {QStringLiteral("memory"), qt(row.memory)},
                                {QStringLiteral("written"), qt(row.written)}});
    }
    return list;
}

QVariantMap InsightsPageModel::rhythm() const {
    if (!report_) return {};
    auto r = InsightsPage::rhythm(*report_);
    return {
        {QStringLiteral("bars"), barsForQml(r.bars)},
        {QStringLiteral("caption"), qt(r.caption)},
        {QStringLiteral("stats"), QVariantList{QVariantMap{{QStringLiteral("label"), QStringLiteral("Computer awake")},
                                                           {QStringLiteral("value"), qt(r.awake)}},
                                               QVariantMap{{QStringLiteral("label"), QStringLiteral("Busiest day")},
                                                           {QStringLiteral("value"), qt(r.busiestDay)}}}}};
}

QString InsightsPageModel::footer() const {
    return qt(InsightsPage::footer());
}

} // namespace tavrix::app
