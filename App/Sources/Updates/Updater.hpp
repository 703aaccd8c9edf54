#pragma once

#include "TavrixKit/Support/Clock.hpp"
#include "Updates/AppInfo.hpp"
#include "Updates/UpdateFramework.hpp"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The one object through which the app uses a software-update framework. It decides once whether updates
/// work in this build (an update key in the build), starts the framework's standard controller with itself
/// as both delegates, mirrors whether a check can start and when the last one ran, remembers the version of
/// a found update the user has not skipped, and lets an update found by a scheduled check wait three days
/// before the framework puts it in front of the user, unless the app is in immediate focus. Without an
/// update key it stays inert: no controller, nothing to check, nothing available. Main thread only.
class Updater : public QObject, public UpdateFramework::UpdaterDelegate, public UpdateFramework::UserDriverDelegate {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool isConfigured READ isConfigured CONSTANT)
    Q_PROPERTY(bool hasController READ hasController CONSTANT)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    /// Invalid when no check has run.
    Q_PROPERTY(QDateTime lastCheck READ lastCheckDateTime NOTIFY lastCheckChanged)
    Q_PROPERTY(bool hasAvailable READ hasAvailable NOTIFY availableChanged)
    Q_PROPERTY(QString available READ availableText NOTIFY availableChanged)
    /// "Tavrix " + the available version + " is ready".
    Q_PROPERTY(QString readyTitle READ readyTitle NOTIFY availableChanged)
    /// The short version and the build number: "2.1.0 (214)", "–" for a missing one.
    Q_PROPERTY(QString version READ versionText CONSTANT)
    /// "Version " + `version`.
    Q_PROPERTY(QString versionTitle READ versionTitle CONSTANT)

public:
    struct Services {
        AppInfo info;
        SettingsStore* settings = nullptr;
        const Clock* clock = nullptr;
        /// The framework; none in builds without one.
        UpdateFramework* framework = nullptr;
        /// Brings the app to the front.
        std::function<void()> activate;
    };

    /// Seconds a version must have been known before a scheduled check may show it out of focus.
    static constexpr double kGentleWait = 259'200;

    explicit Updater(Services services, QObject* parent = nullptr);
    ~Updater() override;

    /// The instance QML gets; the application (or a test) installs it before the first view loads.
    static void setShared(Updater* updater);
    static Updater* shared();
    static Updater* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool isConfigured() const { return isConfigured_; }
    bool hasController() const { return controller_ != nullptr; }
    bool canCheck() const { return canCheck_; }
    std::optional<WallTime> lastCheck() const { return lastCheck_; }
    const std::optional<std::string>& available() const { return available_; }
    std::string version() const;

    /// The framework's automatic-check setting; false without a controller.
    Q_INVOKABLE bool automaticChecks() const;
    /// Writes the framework's automatic-check setting (nothing without a controller).
    Q_INVOKABLE void setAutomaticChecks(bool on);
    /// The user's check: bring the app to the front, then ask the controller for a check when there is one.
    Q_INVOKABLE void checkForUpdates();

    // The framework's questions.
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    bool shouldHandleShowingScheduledUpdate(const UpdateFramework::Item& item, bool immediateFocus) override;
    void willHandleShowingUpdate(bool handlesShowing, const UpdateFramework::Item& item) override;
    void userMadeChoice(UpdateFramework::Choice choice, const UpdateFramework::Item& item) override;

signals:
    void canCheckChanged();
    void lastCheckChanged();
    void availableChanged();

private:
    QDateTime lastCheckDateTime() const;
    bool hasAvailable() const { return available_.has_value(); }
    QString availableText() const;
    QString readyTitle() const;
    QString versionText() const;
    QString versionTitle() const;

    void setCanCheck(bool value);
    void setLastCheck(std::optional<WallTime> value);
    void setAvailable(std::optional<std::string> value);
    void found(const std::string& version);
    bool hasWaited(const std::string& version) const;

    Services services_;
    const bool isConfigured_;
    bool canCheck_ = false;
    std::optional<WallTime> lastCheck_;
    std::optional<std::string> available_;
    std::unique_ptr<UpdateFramework::Controller> controller_;
    std::vector<UpdateFramework::Observation> observations_;
};

} // namespace tavrix::app
