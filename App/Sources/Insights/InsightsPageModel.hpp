#pragma once

#include "TavrixKit/History/InsightsReport.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/Scheduler.hpp"

#include "Monitor.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavrix::app {

/// What the Insights page shows: the last history report over the chosen period, turned into the texts and
/// bars of its cards. While the page is on screen it asks for a report at once, every 60 s after each report
/// and at once when the period changes; results of a load that was cancelled (the page left, the period
/// changed) or that an answer to a later request has overtaken are dropped.
class InsightsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY daysChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    /// The warming-up card's day, 1 to 7; 0 without the card, and while history is off.
    Q_PROPERTY(int warmingUpDay READ warmingUpDay NOTIFY reportChanged)
    Q_PROPERTY(QString warmingUpText READ warmingUpText NOTIFY reportChanged)
    /// The card above the report: while history is off it says so and why, else it is the warming-up card.
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY reportChanged)
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY reportChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY reportChanged)
    Q_PROPERTY(QVariantList summary READ summary NOTIFY reportChanged)
    Q_PROPERTY(QVariantList findings READ findings NOTIFY reportChanged)
    Q_PROPERTY(QVariantList apps READ apps NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap rhythm READ rhythm NOTIFY reportChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)

public:
    /// Seconds between two loads while the page stays on screen.
    static constexpr double reloadSeconds = 60;

    explicit InsightsPageModel(QObject* parent = nullptr);
    ~InsightsPageModel() override;

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);
    bool active() const { return active_; }
    /// On screen: starts afresh without a report and loads one; off screen: stops loading.
    void setActive(bool active);
    int days() const { return static_cast<int>(days_); }
    /// Stores the period ("insightsDays") and loads it at once; the old report stays until then.
    void setDays(int days);

    bool hasReport() const { return report_.has_value(); }
    const std::optional<InsightsReport>& report() const { return report_; }
    int warmingUpDay() const;
    QString warmingUpText() const;
    bool noticeShown() const;
    QString noticeTitle() const;
    QString noticeText() const;
    /// Why history is off for this run (the store's sentence); empty while it records.
    QString historyOff() const;
    QVariantList summary() const;
    QVariantList findings() const;
    QVariantList apps() const;
    QVariantMap rhythm() const;
    QString footer() const;

    /// Empties the history store, then loads the report again (the store runs the two in order).
    Q_INVOKABLE void deleteHistory();
    /// The findings' "Open" buttons: asks the window for that page.
    Q_INVOKABLE void open(const QString& section);

signals:
    void monitorChanged();
    void activeChanged();
    void daysChanged();
    void reportChanged();
    /// The page asks the main window to show `section`.
    void navigate(const QString& section);

private:
    void restart();
    void load(std::uint64_t loop);
    void request(std::uint64_t loop, bool reschedule);
    void cancelTimer();
    void readDays();

    QPointer<Monitor> monitor_;
    bool active_ = false;
    std::int64_t days_ = 30;
    std::optional<InsightsReport> report_;
    std::uint64_t loop_ = 0;     ///< the running loading loop; 0 when none runs
    std::uint64_t loops_ = 0;    ///< loops started so far
    std::uint64_t requests_ = 0; ///< reports asked for so far
    std::uint64_t shown_ = 0;    ///< the request whose report is shown
    std::optional<Scheduler::TimerId> timer_;
    SettingsStore::Subscription daysSubscription_;
};

} // namespace tavrix::app
