#pragma once

#include "TavrixKit/Alerts/AlertRules.hpp"
#include "TavrixKit/Alerts/QuietHours.hpp"
#include "TavrixKit/Platform/Notifications.hpp"
#include "TavrixKit/Platform/PathMonitor.hpp"
#include "Vocabulary/Section.hpp"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::app {

/// What the alert centre reads and talks to. Blocking members run only through `background`; results come
/// back through `post` (main thread).
struct AlertCenterServices {
    using Job = std::function<void()>;

    const Clock* clock = nullptr;
    SettingsStore* settings = nullptr;
    Calendar calendar = Calendar::current();
    std::function<void(Job)> post;
    std::function<void(Job)> background;
    platform::Notifications* notifications = nullptr;
    platform::PathMonitor* path = nullptr;
    /// New crashes up to `now` (blocking).
    std::function<std::vector<CrashReport>(WallTime now)> crashes;
    /// The names of the apps using the microphone now (blocking).
    std::function<std::vector<std::string>()> microphoneApps;
    /// Seconds since boot; empty: CLOCK_BOOTTIME.
    std::function<std::optional<double>()> uptime;
    /// Offers an alert to the notch; true when it was shown there. Empty: never.
    std::function<bool(const SystemAlert&)> notchShow;
    std::uint64_t installedMemory = 0;
};

/// The bridge between the alert rules and the user: feeds the rules from the snapshots, Bluetooth, the network
/// path, crashes and the microphone, keeps their memory in the settings, and presents each alert on the notch
/// or as a desktop notification (nothing during quiet hours). A click opens the alert's page; "Quit" quits the
/// app it names. Lives on the main thread.
class AlertCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The alert centre belongs to the app model")

    Q_PROPERTY(QString pendingSection READ pendingSectionText NOTIFY pendingSectionChanged)
    Q_PROPERTY(int authorization READ authorizationValue NOTIFY authorizationChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    enum class Authorization { notDetermined, denied, authorized };

    static constexpr double crashScanEvery = 30;
    static constexpr double microphoneCheckEvery = 10;
    /// How many sent notifications keep their page and app for a click.
    static constexpr std::size_t rememberedNotifications = 256;

    explicit AlertCenter(AlertCenterServices services, QObject* parent = nullptr);
    ~AlertCenter() override;

    /// The quit hook; the app model sets it.
    std::function<void(const std::string& appId)> quitApp = [](const std::string&) {};

    /// The kinds switched on in the settings.
    std::set<AlertKind> enabledKinds() const;
    Q_INVOKABLE void settingsChanged();
    /// Asks for the notification server once at start; a failure's text goes to `lastError`.
    void requestAuthorization();
    Q_INVOKABLE void refreshAuthorization();
    /// The same, then `done` on the main thread once the answer is in.
    void refreshAuthorization(std::function<void()> done);
    void check(const LiveSnapshot& snapshot);
    void check(const BluetoothSnapshot& bluetooth);
    Q_INVOKABLE QString sendTest();
    void setThermalState(ThermalState state) { thermal_ = state; }
    Q_INVOKABLE void clearPendingSection();

    /// The page an alert kind opens.
    static Section section(AlertKind kind);

    const std::optional<Section>& pendingSection() const { return pendingSection_; }
    Authorization authorization() const { return authorization_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    const AlertRules& rules() const { return rules_; }

    QString pendingSectionText() const;
    int authorizationValue() const { return static_cast<int>(authorization_); }
    /// What the settings window shows of `lastError`: the plain sentence, never the notification server's
    /// own text (that goes to the log).
    QString lastErrorText() const;
    static QString shownError(const std::optional<std::string>& error);

signals:
    void pendingSectionChanged();
    void authorizationChanged();
    void lastErrorChanged();

private:
    struct Sent {
        std::string section;
        std::string bundlePath;
    };

    void connectionChanged(bool online);
    void present(const SystemAlert& alert);
    void deliver(const SystemAlert& alert);
    void presentAll(const std::vector<SystemAlert>& alerts);
    void handle(std::uint32_t id, const std::string& action);
    void save();
    void setAuthorization(Authorization value);
    void setLastError(std::string error);
    void setPendingSection(std::optional<Section> section);
    std::function<void(std::function<void()>)> poster() const;
    WallTime now() const { return services_.clock->now(); }

    AlertCenterServices services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<Section> pendingSection_;
    Authorization authorization_ = Authorization::notDetermined;
    std::optional<std::string> lastError_;
    AlertRules rules_;
    WallTime lastCrashScan_;
    bool scanningCrashes_ = false;
    bool online_ = true;
    bool readingMicrophone_ = false;
    std::optional<WallTime> lastMicrophoneCheck_;
    ThermalState thermal_ = ThermalState::nominal;
    std::map<std::uint32_t, Sent> sent_;
    std::vector<std::uint32_t> sentOrder_;
};

} // namespace tavrix::app
