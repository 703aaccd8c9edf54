#pragma once

#include "Onboarding/OnboardingServices.hpp"
#include "TavrixKit/Readers/AppGrouping.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::app {

/// The apps page: one process sample of this machine, a dozen of its processes on the left and the few apps
/// they belong to on the right, lit up one app after the other in a loop. Main thread only; the sample is
/// taken in the background.
class AppsStepModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding context")

    Q_PROPERTY(QVariantList rows READ rowList NOTIFY loaded)
    Q_PROPERTY(QVariantList apps READ appList NOTIFY loaded)
    Q_PROPERTY(QString processCountText READ processCountText NOTIFY loaded)
    Q_PROPERTY(QString appCountText READ appCountText NOTIFY loaded)
    Q_PROPERTY(int phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool reduceMotion MEMBER reduceMotion_)

public:
    /// One line of the process column.
    struct Row {
        int id = 0;
        std::string name;
        std::optional<int> group; ///< the featured app it belongs to; none for the system's own
        bool operator==(const Row&) const = default;
    };
    /// One line of the app column.
    struct App {
        int id = 0;
        std::string name;
        std::string path;
        std::uint64_t memory = 0;
        int count = 0;
        bool operator==(const App&) const = default;
    };
    struct Content {
        std::vector<Row> rows;
        std::vector<App> apps;
        std::int64_t processCount = 0;
        std::int64_t appCount = 0;
    };

    /// Seconds between two phases, the pause on the last one and the pause after the reset.
    static constexpr double phaseStep = 0.7;
    static constexpr double holdLast = 1.6;
    static constexpr double afterReset = 0.4;

    /// What the page shows for a sample and its groups: the three apps with the most processes (ties keep
    /// the grouping's order; apps of one process count too when fewer have several), up to three processes
    /// of each and three of the system's, spread over the column.
    static Content content(const std::vector<ProcessSample>& samples, const std::vector<AppGroup>& groups);
    /// A name from outside as one line of plain text.
    static std::string oneLine(std::string_view name);

    explicit AppsStepModel(const OnboardingServices& services, QObject* parent = nullptr);
    ~AppsStepModel() override;

    /// The page came on screen: sample once, then run the loop.
    Q_INVOKABLE void start();
    /// The page went: the loop stops and a late sample is dropped.
    Q_INVOKABLE void stop();
    /// Shows a sample already taken (the background's answer; tests call it directly).
    void show(const std::vector<ProcessSample>& samples);

    const Content& current() const { return content_; }
    int phase() const { return phase_; }
    bool running() const { return timer_.has_value(); }

    QVariantList rowList() const;
    QVariantList appList() const;
    QString processCountText() const;
    QString appCountText() const;

signals:
    void loaded();
    void phaseChanged();

private:
    void wait(double seconds, std::function<void()> then);
    void cycle(int p);
    void setPhase(int p);

    OnboardingServices services_;
    Content content_;
    int phase_ = 0;
    bool reduceMotion_ = false;
    std::uint64_t generation_ = 0;
    std::optional<Scheduler::TimerId> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavrix::app
