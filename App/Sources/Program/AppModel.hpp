#pragma once

#include "Tray/LaunchSequence.hpp"
#include "Tray/TrayItems.hpp"
#include "TrayPictures/MenuBarItems.hpp"

#include <QObject>
#include <QRect>
#include <QTimer>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QQmlEngine;
class QWindow;

namespace tavrix {
class CrashReportScanner;
class HistoryStore;
class MonitorEngine;
class SerialWorker;
class SettingsStore;
namespace platform {
class Appearance;
class AppTermination;
class AppWindows;
class BluetoothControl;
class LoginItem;
class Notifications;
class PathMonitor;
class PowerMode;
class ThermalStatus;
} // namespace platform
} // namespace tavrix

namespace tavrix::app {

class AlertCenter;
class AppAudioRouter;
class Monitor;
class OnboardingContext;
class SettingsModel;
class NotchController;
class NotchPanel;
class NotchSettings;
class PanelPopup;
class SettingsModel;
class SettingsWindow;
class Screens;
class Theme;
class Updater;
class WhatsNewModel;
class WindowManager;

/// The one app model: it owns the settings, the engine, the history, the alert centre, the sound router,
/// the windows and the tray items, and runs the launch sequence. Main thread only.
class AppModel : public QObject {
    Q_OBJECT
public:
    explicit AppModel(QQmlEngine& engine, QObject* parent = nullptr);
    ~AppModel() override;

    /// Shows the tray items and runs the launch sequence (once).
    void start();
    /// Another start of the program asked for us: what the hot key does.
    void activate();
    /// The orderly end: stop sampling, write the history and the settings, put the sound routes back.
    void shutdown();

    Monitor& monitor() { return *monitor_; }
    WindowManager& windows() { return *windows_; }
    NotchController& notch() { return *notch_; }
    TrayItems& tray() { return *tray_; }
    SettingsStore& settings() { return *settings_; }

    /// The square picture and tooltip of one tray item now.
    TrayItemLook look(const MenuBarItemId& item) const;

    /// Runs `layout` on `context`'s thread (queued) after each change of a setting the notch's layout reads;
    /// nothing once `context` is gone. The subscriptions last as long as the caller keeps them.
    static std::vector<SettingsStore::Subscription> followNotchLayout(SettingsStore& settings, QObject* context,
                                                                      std::function<void()> layout);

    /// Counts a showing of `window`: `appeared` now unless this showing was already counted, and `disappeared`
    /// once when it hides. Safe to call at every opening; the window is watched by one handler only.
    static void countShowing(QWindow& window, QObject* context, std::function<void()> appeared,
                             std::function<void()> disappeared);

private:
    /// Hands a job to a thread: the GUI thread (queued) or the background worker.
    using Poster = std::function<void(std::function<void()>)>;

    // The constructor's steps, in the order it takes them.
    void makeSettings();
    void makeSystemServices();
    void makeAlerts(const Poster& post, const Poster& background, std::uint64_t memory);
    void makeSoundRouter();
    void makeMonitor(const Poster& post, const Poster& background, std::uint64_t memory);
    /// The window manager, the updater and what's new, and onboarding; answers the views' shared context.
    QVariantMap makeWindows(const Poster& post, const Poster& background);
    void makeSettingsWindow(const Poster& background);
    void makePanels(const QVariantMap& context);
    void makeNotch(const QVariantMap& context);
    void makeTray();
    void makeLaunchSequence();
    void followSettings();
    void startScreenshots();

    void itemClicked(const QString& item, QRect source);
    void applyTheme();
    void startNotch();
    void saveScreenshots();
    /// Brings the app to the front: raises its open windows.
    void bringToFront();
    void makeOnboarding(Poster post, Poster background);

    QQmlEngine& engine_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<SettingsModel> settingsModel_;
    // These outlive the background worker, which may still run a login-item request or quit an app.
    std::unique_ptr<platform::LoginItem> loginItem_;
    std::unique_ptr<platform::AppWindows> appWindows_;
    std::unique_ptr<platform::AppTermination> apps_;
    std::unique_ptr<platform::Appearance> appearance_;
    std::unique_ptr<Theme> theme_;
    std::unique_ptr<SerialWorker> background_;
    std::unique_ptr<MonitorEngine> engine_sampler_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<platform::Notifications> notifications_;
    std::unique_ptr<platform::PathMonitor> path_;
    std::unique_ptr<CrashReportScanner> crashes_;
    std::unique_ptr<platform::PowerMode> power_;
    std::unique_ptr<platform::ThermalStatus> thermal_;
    std::unique_ptr<platform::BluetoothControl> bluetoothControl_;
    std::unique_ptr<AlertCenter> alerts_;
    std::unique_ptr<AppAudioRouter> router_;
    struct RouterHook;
    std::unique_ptr<RouterHook> routerHook_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<WhatsNewModel> whatsNew_;
    std::unique_ptr<OnboardingContext> onboarding_;
    std::unique_ptr<WindowManager> windows_;
    std::unique_ptr<TrayItems> tray_;
    std::unique_ptr<Screens> screens_; ///< the settings window and the notch read the same screens
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<PanelPopup> dropdown_;
    std::unique_ptr<PanelPopup> soundPanel_;
    std::unique_ptr<NotchSettings> notchSettings_;
    std::unique_ptr<NotchPanel> notchPanel_;
    std::unique_ptr<NotchController> notch_;
    std::unique_ptr<LaunchSequence> launch_;
    std::vector<SettingsStore::Subscription> subscriptions_;
    QTimer screenshots_;
    bool shutDown_ = false;
};

} // namespace tavrix::app
