/*
 * Builds the app's long-lived objects and wires them together, from the settings store up to the
 * tray. Each step of the constructor hands raw pointers or references to what earlier steps made,
 * so their order is a dependency order; callbacks that need later objects look them up when they
 * run. Results return to this object's thread through queued calls, while slow jobs go to
 * background_. start() then shows the tray and runs the launch sequence, and observers of the
 * settings queue refreshes of tray, notch, shortcut and theme. shutdown() stops sampling, takes in
 * the last result and writes the history out.
 */
#include "AppModel.hpp"

#include "Alerts/AlertCenter.hpp"
#include "Audio/AppAudioRouter.hpp"
#include "Dropdown/DropdownModel.hpp"
#include "Main/PageSelection.hpp"
#include "Main/WindowRequests.hpp"
#include "Model/MacInfo.hpp"
#include "Model/SettingKeys.hpp"
#include "Model/SettingsModel.hpp"
#include "Model/StoreStatus.hpp"
#include "Monitor.hpp"
#include "Notch/NotchController.hpp"
#include "Notch/NotchPanel.hpp"
#include "Notch/NotchSettings.hpp"
#include "Notch/NotchWiring.hpp"
#include "Onboarding/OnboardingContext.hpp"
#include "Onboarding/OnboardingFinish.hpp"
#include "Platform/BoottimeScheduler.hpp"
#include "Platform/DisplayServer.hpp"
#include "Platform/Screens.hpp"
#include "Platform/WindowManager.hpp"
#include "Platform/X11AppWindows.hpp"
#include "Platform/X11GlobalHotKey.hpp"
#include "Platform/X11OpenApps.hpp"
#include "Settings/BuildInfo.hpp"
#include "Settings/LoginItemSwitch.hpp"
#include "Settings/SettingsWindow.hpp"
#include "SoundSymbol.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/Live/MonitorEngine.hpp"
#include "TavrixKit/Platform/AppTermination.hpp"
#include "TavrixKit/Platform/BluetoothControl.hpp"
#include "TavrixKit/Platform/LoginItem.hpp"
#include "TavrixKit/Platform/Notifications.hpp"
#include "TavrixKit/Platform/PowerMode.hpp"
#include "TavrixKit/Platform/ThermalStatus.hpp"
#include "TavrixKit/Readers/MicrophoneReader.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/SerialWorker.hpp"
#include "TavrixKit/Wiring/SystemServices.hpp"
#include "Theme.hpp"
#include "Tray/MainItem.hpp"
#include "Tray/PanelPopup.hpp"
#include "Updates/ChangelogResource.hpp"
#include "Updates/Updater.hpp"
#include "Updates/WhatsNew.hpp"
#include "Updates/WhatsNewModel.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/DeviceKind.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

#include <iterator>

#include <unistd.h>

namespace tavrix::app {

/// The router as the app model calls it.
struct AppModel::RouterHook final : AudioRouterHook {
    // The hook only borrows the router, so it must not be called once the router is gone.
    explicit RouterHook(AppAudioRouter& router) : router(router) {}
    void start() override { router.start(); }
    void refresh(bool rescan) override { router.refresh(rescan); }
    AppAudioRouter& router;
};

// The order of these calls is fixed by what they use: makeMonitor() takes alerts_ and routerHook_,
// makeWindows() puts monitor_ and router_ into the QML context, makeNotch() dereferences the
// screens_ that makeSettingsWindow() creates, and makeTray() connects to monitor_, updater_ and
// theme_. Moving a step up would hand out a null pointer.
AppModel::AppModel(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    makeSettings();
    makeSystemServices();
    QPointer<AppModel> self(this);
    // Always queues, even when called on this object's own thread, so a job never runs inside the
    // call that posted it. Qt drops the calls still queued when the object is destroyed.
    const Poster post = [self](std::function<void()> job) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(), [job = std::move(job)] { job(); }, Qt::QueuedConnection);
    };
    const Poster background = [this](std::function<void()> job) { background_->post(std::move(job)); };
    // The switch keeps a borrowed pointer to loginItem_; shutdown() takes it back.
    LoginItemSwitch::setBackend(loginItem_.get(), background);
    // Pages times page size, in bytes: 4,194,304 pages of 4,096 bytes are 17,179,869,184, or 16
    // GiB. Both factors are widened first, so the product does not overflow where long has 32
    // bits.
    const std::uint64_t memory =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    makeAlerts(post, background, memory);
    makeSoundRouter();
    makeMonitor(post, background, memory);
    const QVariantMap context = makeWindows(post, background);
    makeSettingsWindow(background);
    makePanels(context);
    makeNotch(context);
    makeTray();
    makeLaunchSequence();
    followSettings();
    startScreenshots();
}

void AppModel::makeSettings() {
    FileSettingsOptions options;
    options.ownKey = SettingKeys::isOwn; // a link to a JSON file of the user's that is not ours is left alone
    settings_ = makeFileSettingsStore(defaultSettingsPath(), std::move(options));
    // Trouble with the settings file shows in the settings window, not only in the log.
    StoreStatus::shared().setSettingsStatus(settings_->status());
    // The text is read where the callback runs and travels by value in a queued call, so
    // StoreStatus is changed on its own thread whichever thread reports the trouble.
    subscriptions_.push_back(settings_->observeStatus([store = settings_.get()] {
        QMetaObject::invokeMethod(
            &StoreStatus::shared(), [text = store->status()] { StoreStatus::shared().setSettingsStatus(text); },
            Qt::QueuedConnection);
    }));
    // From here to the end of the method, objects owned by this model become reachable through
    // statics. It runs first in the constructor, so they are set before a window or panel is
    // created.
    ViewContext::setSettings(settings_.get());
    PageSelection::setSharedStore(settings_.get());
    settingsModel_ = std::make_unique<SettingsModel>(*settings_);
    SettingsModel::setShared(settingsModel_.get());
    appearance_ = makeSystemAppearance();
    theme_ = std::make_unique<Theme>(appearance_.get());
    Theme::setShared(theme_.get());
}

void AppModel::makeSystemServices() {
    background_ = std::make_unique<SerialWorker>("tavrix.services");
    // The machine's fixed facts read files once: off the GUI thread, before any window shows them.
    background_->post([] {
        MacInfo::chip();
        MacInfo::summary();
    });
    engine_sampler_ = std::make_unique<MonitorEngine>(makeSystemEngineSources());
    history_ = HistoryStore::create(HistoryStore::defaultURL());
    // The status is copied into the queued call, because the reference need not be valid any more
    // when the GUI thread gets to it.
    history_->onStatusChange([](const HistoryStatus& status) {
        QMetaObject::invokeMethod(
            &StoreStatus::shared(), [status] { StoreStatus::shared().setHistoryStatus(status); }, Qt::QueuedConnection);
    });
    notifications_ = platform::makeNotifications();
    path_ = makeSystemPathMonitor();
    crashes_ = makeSystemCrashScanner(std::chrono::system_clock::now());
    power_ = platform::makePowerMode();
    thermal_ = platform::makeThermalStatus();
    bluetoothControl_ = platform::makeBluetoothControl();
    // An app is asked to quit through its windows where this program can reach them (X11); on Wayland no
    // client may close another's window, so apps get SIGTERM there.
    if (DisplayServer::x11()) appWindows_ = std::make_unique<X11AppWindows>();
    // Null off X11. The pointer is borrowed, so appWindows_ is made first and has to last as long
    // as apps_ uses it.
    apps_ = platform::makeAppTermination(appWindows_.get());
    loginItem_ = platform::makeLoginItem();
}

// The services are plain pointers into this object, apart from the clock. notifications_, path_
// and crashes_ therefore have to exist already, and alerts_ must not use them after they are
// destroyed.
void AppModel::makeAlerts(const Poster& post, const Poster& background, std::uint64_t memory) {
    AlertCenterServices alertServices;
    alertServices.clock = &SystemClock::shared();
    alertServices.settings = settings_.get();
    alertServices.post = post;
    alertServices.background = background;
    alertServices.notifications = notifications_.get();
    alertServices.path = path_.get();
    alertServices.crashes = [this](WallTime now) { return crashes_->newReports(now); };
    alertServices.microphoneApps = [] { return MicrophoneReader::appsUsingInput(); };
    alertServices.installedMemory = memory;
    // notch_ does not exist yet when this is stored, so it is looked up for each alert. False
    // comes back when there is no notch or when the notch did not show the alert.
    alertServices.notchShow = [this](const SystemAlert& alert) { return notch_ && notch_->show(alert); };
    alerts_ = std::make_unique<AlertCenter>(std::move(alertServices));
}

void AppModel::makeSoundRouter() {
    router_ = std::make_unique<AppAudioRouter>(*settings_);
    // The lambda holds the raw router pointer, which is sound because the router is also the
    // sender: while the signal is being delivered, it exists.
    connect(router_.get(), &AppAudioRouter::fileProblemChanged, this,
            [router = router_.get()] { StoreStatus::shared().setSoundStatus(router->fileProblem().toStdString()); });
    routerHook_ = std::make_unique<RouterHook>(*router_);
}

void AppModel::makeMonitor(const Poster& post, const Poster& background, std::uint64_t memory) {
    MonitorServices services;
    services.scheduler = &BoottimeScheduler::shared();
    services.clock = &SystemClock::shared();
    services.settings = settings_.get();
    services.post = post;
    services.background = background;
    // The sampler is tested on each call because shutdown() destroys it while monitor_ lives on. A
    // request after that is dropped, and its done callback is not called.
    services.sample = [this](SampleDetail detail, int topApps, bool threads, std::function<void(LiveSnapshot)> done) {
        if (engine_sampler_) engine_sampler_->sample(detail, topApps, threads, std::move(done));
    };
    // The outer test decides whether the monitor gets history functions at all; without a store
    // they stay empty. The tests inside cover the time after shutdown() has reset history_, when a
    // late call must do nothing.
    if (history_) {
        services.record = [this](const LiveSnapshot& snapshot, std::optional<double> seconds) {
            if (history_) history_->record(snapshot, seconds);
        };
        services.recordBluetooth = [this](const BluetoothSnapshot& snapshot, WallTime at) {
            if (history_) history_->recordBluetooth(snapshot, at);
        };
        services.report = [this](int days, WallTime now, std::function<void(InsightsReport)> done) {
            if (history_) history_->report(days, now, std::move(done));
        };
        services.deleteHistory = [this] {
            if (history_) history_->deleteAll();
        };
    }
    services.alerts = alerts_.get();
    services.router = routerHook_.get();
    services.readBluetooth = [] { return BluetoothReader::read(); };
    services.readSound = [] { return SoundController::read(); };
    services.setVolume = [](double v) { SoundController::setVolume(v); };
    services.setMuted = [](bool m) { SoundController::setMuted(m); };
    services.setOutput = [](const AudioOutput& o) { SoundController::setOutput(o); };
    services.power = power_.get();
    services.thermal = thermal_.get();
    services.bluetoothControl = bluetoothControl_.get();
    services.apps = apps_.get();
    services.ownAppId = ViewContext::ownBundlePath().toStdString();
    services.physicalMemory = memory;
    monitor_ = std::make_unique<Monitor>(std::move(services));
    // Connected after the monitor exists, with the monitor as receiver, so the link ends when
    // either of the two is destroyed.
    connect(router_.get(), &AppAudioRouter::devicesChanged, monitor_.get(), &Monitor::audioDevicesChanged);
}

// Returns the context so that makePanels() and makeNotch() can start from the same three objects.
// Each extends its own copy, and what they add does not show up in the ordinary windows.
QVariantMap AppModel::makeWindows(const Poster& post, const Poster& background) {
    windows_ = std::make_unique<WindowManager>(engine_);
    // This build has no update framework: the updater stays off and a user's check only brings the app
    // forward.
    updater_ = std::make_unique<Updater>(Updater::Services{AppInfo::build(), settings_.get(), &SystemClock::shared(),
                                                           nullptr, [this] { bringToFront(); }});
    Updater::setShared(updater_.get());
    whatsNew_ = std::make_unique<WhatsNewModel>(
        *settings_,
        WhatsNewModel::Actions{[this] { windows_->open(QStringLiteral("settings")); }, [this] { bringToFront(); }});
    const QVariantMap context{{QStringLiteral("monitor"), QVariant::fromValue(monitor_.get())},
                              {QStringLiteral("router"), QVariant::fromValue(router_.get())},
                              {QStringLiteral("whatsNew"), QVariant::fromValue(whatsNew_.get())}};
    // The context is set before the actions below can open a window, since a page looks up
    // "monitor", "router" and "whatsNew" by these names.
    windows_->setContext(context);
    // The stored function captures this object, which is why the destructor replaces it with an
    // empty one.
    WindowRequests::setOpenSettings([this] { windows_->open(QStringLiteral("settings")); });
    X11OpenApps::shared().start(); // absent without an X server: "Apps open" then reads "–"
    // Needs windows_ and monitor_, both made by now, but runs before screens_ and notch_ exist;
    // its callbacks allow for that.
    makeOnboarding(post, background);
    SettingsModel::setOpenAction([this] { windows_->open(QStringLiteral("settings")); });
    return context;
}

// Runs after makeWindows(), because it asks updater_ whether updates are configured, and before
// makeNotch(), which needs the screens_ created here.
void AppModel::makeSettingsWindow(const Poster& background) {
    screens_ = makeSystemScreens();
    SettingsWindow::Services services;
    services.screens = screens_.get();
    services.alerts = alerts_.get();
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.historyFile = HistoryStore::defaultURL();
    if (history_) services.deleteHistory = [this] { return history_->deleteAll(); };
    services.background = background;
    services.updatesConfigured = updater_->isConfigured();
    services.supportAddress = BuildInfo::supportAddress();
    services.donationPage = BuildInfo::donationPage();
    // The global shortcut is registered through X11 only, so the settings offer it only there.
    services.shortcutAvailable = DisplayServer::x11();
    // Nothing to lay out before the notch has started (the notch is made after this window's services).
    services.layoutNotch = [this] {
        if (notch_ && notch_->hasServices()) notch_->layout();
    };
    settingsWindow_ = std::make_unique<SettingsWindow>(std::move(services));
}

void AppModel::makePanels(const QVariantMap& context) {
    // The panels also open the main window.
    QVariantMap panelContext = context;
    panelContext.insert(QStringLiteral("windows"), QVariant::fromValue(static_cast<QObject*>(windows_.get())));
    DropdownModel::setSharedStore(settings_.get());
    DropdownModel::setHotKeyHeld([] { return X11GlobalHotKey::isRegistered(); });
    dropdown_ = std::make_unique<PanelPopup>(engine_, QStringLiteral("DropdownView"), QSize(372, 560));
    dropdown_->setContext(panelContext);
    soundPanel_ = std::make_unique<PanelPopup>(engine_, QStringLiteral("SoundMenuPanel"), QSize(340, 240));
    soundPanel_->setContext(panelContext);
    // Both panels count as compact views of the monitor. Each shown has to be matched by one
    // hidden, or the monitor would go on believing that a panel is on screen.
    for (PanelPopup* panel : {dropdown_.get(), soundPanel_.get()}) {
        connect(panel, &PanelPopup::shown, this, [this] { monitor_->viewAppeared(Monitor::compact); });
        connect(panel, &PanelPopup::hidden, this, [this] { monitor_->viewDisappeared(Monitor::compact); });
    }
    // Runs for each window that opens, but only "main" is counted as a full view. The others just
    // close the panels.
    connect(windows_.get(), &WindowManager::opened, this, [this](const QString& id) {
        // A window the panel opens comes in front of it: the panel goes.
        dropdown_->close();
        soundPanel_->close();
        if (id != QLatin1String("main")) return;
        countShowing(
            *windows_->window(id), this, [this] { monitor_->viewAppeared(Monitor::window); },
            [this] { monitor_->viewDisappeared(Monitor::window); });
    });
}

// Calls appeared once per showing and disappeared once per hiding, however often the window is
// opened in between. Open, open, hide, open gives appeared, disappeared, appeared: the second open
// finds the window counted already. Both flags are dynamic properties of the window, so they go
// with it, and a new window under the same id starts afresh.
void AppModel::countShowing(QWindow& window, QObject* context, std::function<void()> appeared,
                            std::function<void()> disappeared) {
    static const char* const counted = "tavrixCounted";
    static const char* const watched = "tavrixWatched";
    // The handler is connected on the first call only; a second connection would report each
    // hiding twice. The disappeared function of later calls is therefore not used.
    if (!window.property(watched).toBool()) {
        window.setProperty(watched, true);
        QPointer<QWindow> guarded(&window);
        QObject::connect(&window, &QWindow::visibleChanged, context,
                         [guarded, disappeared = std::move(disappeared)](bool visible) {
                             // Becoming visible does nothing here, as the count goes up only in
                             // the direct call. A hide without a counted showing is ignored too,
                             // which keeps the two calls paired.
                             if (visible || !guarded || !guarded->property(counted).toBool()) return;
                             guarded->setProperty(counted, false);
                             disappeared();
                         });
    }
    if (window.property(counted).toBool()) return;
    window.setProperty(counted, true);
    appeared();
}

// Builds the notch but does not start it: until startNotch() hands over the services,
// hasServices() guards the layout calls. The controller keeps references to the screens, the panel
// and the settings, so these have to outlive it.
void AppModel::makeNotch(const QVariantMap& context) {
    // The notch: hidden on screens without one (every Linux screen, unless TAVRIX_NOTCH asks for one).
    notchPanel_ = std::make_unique<NotchPanel>(engine_);
    notchSettings_ = std::make_unique<NotchSettings>(*settings_);
    notch_ = std::make_unique<NotchController>(*screens_, *notchPanel_, BoottimeScheduler::shared(), *settings_);
    QVariantMap notchContext = context;
    notchContext.insert(QStringLiteral("notch"), QVariant::fromValue(notch_->modelObject()));
    notchContext.insert(QStringLiteral("actions"), QVariant::fromValue(static_cast<QObject*>(notch_.get())));
    notchContext.insert(QStringLiteral("settings"), QVariant::fromValue(static_cast<QObject*>(notchSettings_.get())));
    notchPanel_->attach(notch_->model(), notchContext);
    QPointer<AppModel> self(this);
    // Runs from a queued call, possibly long after a setting changed, so both the model and the
    // notch's services are checked at that moment.
    auto layout = [self] {
        if (self && self->notch_->hasServices()) self->notch_->layout();
    };
    auto subscriptions = followNotchLayout(*settings_, this, layout);
    std::move(subscriptions.begin(), subscriptions.end(), std::back_inserter(subscriptions_));
}

// Static in effect: it uses only its arguments, and the context object decides how long the
// callbacks count. The caller has to keep the returned subscriptions.
std::vector<SettingsStore::Subscription> AppModel::followNotchLayout(SettingsStore& settings, QObject* context,
                                                                     std::function<void()> layout) {
    // The notch's switches and its place beside the tray items (compact or detailed menu bar).
    std::vector<SettingsStore::Subscription> subscriptions;
    QPointer<QObject> guard(context);
    for (const char* key :
         {"notchEnabled", "notchValues", "notchPeek", "notchAlerts", "notchLabels", "notchStyle", "menuBarStyle"}) {
        // The guard is tested when the setting changes and again when the queued call runs, as the
        // context may go in between. Queuing lets the store finish its notification before the
        // layout reads settings again. Calls are not merged: two changed keys give two layouts.
        subscriptions.push_back(settings.observe(key, [guard, layout](const auto&...) {
            if (guard)
                QMetaObject::invokeMethod(
                    guard.data(),
                    [guard, layout] {
                        if (guard) layout();
                    },
                    Qt::QueuedConnection);
        }));
    }
    return subscriptions;
}

void AppModel::makeTray() {
    // look() asks tray_ for its ink, so this callback must not run while TrayItems is still being
    // constructed. The first refresh asked for by this class comes in start().
    tray_ = std::make_unique<TrayItems>(
        *settings_, [this](const MenuBarItemId& item) { return look(item); }, makeSystemStatusNotifier());
    connect(tray_.get(), &TrayItems::clicked, this, &AppModel::itemClicked);
    MainItem::follow(*tray_, *updater_, &Updater::availableChanged);
    // These signals all lead to the same full refresh, which asks look() again for what each item
    // shows.
    for (auto signal : {&Monitor::menuBarChanged, &Monitor::strainChanged, &Monitor::soundSymbolChanged,
                        &Monitor::bluetoothChanged}) {
        connect(monitor_.get(), signal, tray_.get(), &TrayItems::refresh);
    }
    // The icons follow the tray behind them, not the app's own light or dark choice.
    const bool darkShellBar =
        TrayBackdropRules::darkShellBar(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString());
    // Applied once by hand, since the signal reports only later changes. The desktop's name is
    // read a single time, because the environment does not change under a running session.
    auto followDesktop = [this, darkShellBar] { tray_->setDesktop(theme_->desktopScheme(), darkShellBar); };
    followDesktop();
    connect(theme_.get(), &Theme::desktopSchemeChanged, tray_.get(), followDesktop);
}

// Gives the launch sequence its effects as functions, so it needs no knowledge of windows, monitor
// or notch. They capture this object and look the members up when called.
void AppModel::makeLaunchSequence() {
    LaunchActions actions;
    // The theme name passed in is not used: applyTheme() reads the setting itself, so this path
    // and the settings observer end in the same place.
    actions.applyAppearance = [this](const std::string&) { applyTheme(); };
    actions.applyDockPresence = [](bool) {}; // no Dock here
    actions.touchUpdater = [] {};            // made with the app model, before the first view
    actions.registerHotKey = [](std::function<void()> action) { X11GlobalHotKey::registerHotKey(std::move(action)); };
    actions.unregisterHotKey = [] { X11GlobalHotKey::unregisterHotKey(); };
    actions.takePendingWhatsNew = [this] {
        return WhatsNew::takePending(*settings_, WhatsNew::currentVersion(AppInfo::build()),
                                     ChangelogResource::shared());
    };
    actions.openWindow = [this](const std::string& id) { windows_->open(QString::fromStdString(id)); };
    actions.bringMainToFront = [this] { windows_->bringMainToFront(); };
    actions.startMonitor = [this] { monitor_->start(); };
    actions.startNotch = [this] { startNotch(); };
    actions.openSettings = [this] { windows_->open(QStringLiteral("settings")); };
    actions.activate = [] {};
    actions.clearPendingSection = [this] { alerts_->clearPendingSection(); };
    launch_ = std::make_unique<LaunchSequence>(*settings_, std::move(actions));
    // The section is passed on as text. When it has been cleared, nullopt goes on instead, so the
    // launch sequence hears about that as well.
    connect(alerts_.get(), &AlertCenter::pendingSectionChanged, this, [this] {
        const auto& section = alerts_->pendingSection();
        launch_->pendingSectionChanged(section ? std::optional<std::string>(std::string(section->rawValue()))
                                               : std::nullopt);
    });
}

void AppModel::followSettings() {
    // The tray follows its settings live; the hot key and the theme follow theirs.
    QPointer<AppModel> self(this);
    // Five fixed keys, then two for each metric, one for the item and one for its mode. With six
    // metrics that would be 5 + 2 × 6 = 17 subscriptions. A key left out here would take effect
    // only at the next refresh from another cause.
    std::vector<std::string> trayKeys{"menuBarStyle", "menuBarLabels", "warnUnderStrain", "menuBar.sound",
                                      "menuBar.bluetooth"};
    for (Metric m : Metric::allCases) {
        trayKeys.push_back("menuBar." + std::string(m.rawValue()));
        trayKeys.push_back("menuBarMode." + std::string(m.rawValue()));
    }
    for (const auto& key : trayKeys) {
        subscriptions_.push_back(settings_->observe(key, [self](const auto&...) {
            // Queued to the tray itself, so a refresh still waiting when the tray is destroyed is
            // dropped.
            if (self) QMetaObject::invokeMethod(self->tray_.get(), &TrayItems::refresh, Qt::QueuedConnection);
        }));
    }
    // Queued so that the shortcut is updated after the store has finished telling its observers,
    // and not from inside the write that changed it.
    subscriptions_.push_back(settings_->observe("globalShortcut", [self](const auto&...) {
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) self->launch_->updateShortcut();
                },
                Qt::QueuedConnection);
    }));
    subscriptions_.push_back(settings_->observe("theme", [self](const auto&...) {
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) self->applyTheme();
                },
                Qt::QueuedConnection);
    }));
}

// Does nothing unless the variable holds a folder. Missing parent folders are created, then a
// picture of each open window is taken every 5 seconds.
void AppModel::startScreenshots() {
    const QString shots = qEnvironmentVariable("TAVRIX_SCREENSHOT_DIR");
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    screenshots_.setInterval(5000);
    connect(&screenshots_, &QTimer::timeout, this, &AppModel::saveScreenshots);
    screenshots_.start();
}

// Runs shutdown() in case nobody did before, then clears statics that refer to this object. The
// members are destroyed only after this body, so they can still be used here.
AppModel::~AppModel() {
    shutdown();
    WindowRequests::setOpenSettings({});
    PageSelection::setSharedStore(nullptr);
}

// Called from makeWindows(), before screens_ and notch_ are made. The questions about them
// therefore test the pointers when asked, and answer "no notch" or "no screens" until then.
void AppModel::makeOnboarding(Poster post, Poster background) {
    OnboardingServices services;
    services.settings = settings_.get();
    services.monitor = monitor_.get();
    services.alerts = alerts_.get();
    services.scheduler = &BoottimeScheduler::shared();
    services.post = std::move(post);
    services.background = std::move(background);
    services.hasNotch = [this] { return screens_ && OnboardingFlow::anyNotch(screens_->screens()); };
    services.screens = [this] { return screens_ ? screens_->screens() : std::vector<ScreenInfo>{}; };
    services.notchStarted = [this] { return notch_ && notch_->hasServices(); };
    services.layoutNotch = [this] { notch_->layout(); };
    // Without a login item both functions stay empty, which tells onboarding that there is nothing
    // to switch.
    if (loginItem_) {
        services.loginItemEnabled = [item = loginItem_.get()] { return item->enabled(); };
        services.setLoginItem = [item = loginItem_.get()](bool on) { item->setEnabled(on); };
    }
    services.sampleProcesses = [] { return sampleSystemProcessesOnce(); };
    services.outputs = [] { return SoundController::outputs(); };
    services.defaultOutputUID = [] { return SoundController::defaultOutputUID(); };
    services.hotKeyAvailable = [] { return X11GlobalHotKey::isRegistered(); };
    services.donationPage = BuildInfo::donationPage();
    services.openUrl = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
    // The actions are built anew each time onboarding finishes, so nothing of them has to be kept
    // between runs.
    services.finish = [this] {
        OnboardingFinishActions actions;
        actions.closeOnboarding = [this] { windows_->close(QStringLiteral("onboarding")); };
        actions.openMain = [this] { windows_->open(QStringLiteral("main")); };
        actions.bringMainToFront = [this] { windows_->bringMainToFront(); };
        actions.after = [](double seconds, std::function<void()> job) {
            BoottimeScheduler::shared().after(Seconds(seconds), std::move(job));
        };
        // The notch's introduction may run from a delayed job, when this model could be gone, so
        // it checks a guarded pointer instead of relying on this.
        QPointer<AppModel> self(this);
        actions.showNotchIntro = [self] {
            if (self && self->notch_) self->notch_->showIntro();
        };
        finishOnboarding(*settings_, actions);
    };
    onboarding_ = std::make_unique<OnboardingContext>(std::move(services));
    // Set for this one window id, so "onboarding" is not visible to the other windows.
    windows_->setWindowContext(QStringLiteral("onboarding"),
                               {{QStringLiteral("onboarding"), QVariant::fromValue(onboarding_.get())}});
}

// Called by the launch sequence, not by the constructor. Once start() has the services,
// hasServices() lets the layout callbacks through.
void AppModel::startNotch() {
    NotchServices services;
    // The open notch counts as a compact view, just as the two tray panels do, and needs the same
    // pairing.
    services.viewAppeared = [this] { monitor_->viewAppeared(Monitor::compact); };
    services.viewDisappeared = [this] { monitor_->viewDisappeared(Monitor::compact); };
    wireBluetooth(services, *monitor_, *notch_);
    services.setNowPlayingWanted = [this](bool wanted) { router_->setNowPlayingWanted(wanted); };
    services.soundPageAppeared = [this] { router_->pageAppeared(); };
    services.soundPageGone = [this] { router_->setVisible(false); };
    services.quit = [this](const std::string& bundlePath) { monitor_->quit(bundlePath); };
    // The notch knows only an id, while the monitor wants the whole AppUsage, so the id is looked
    // up in the current snapshot. The return leaves both loops at the first match: an app in two
    // of the lists is asked to quit once. Without a snapshot, or for an id in none of the lists,
    // nothing happens.
    services.quitWithToast = [this](const std::string& appId) {
        const LiveSnapshot* snapshot = monitor_->snapshot();
        if (!snapshot) return;
        for (const auto* list : {&snapshot->apps, &snapshot->memoryHeavyApps, &snapshot->networkApps}) {
            for (const AppUsage& app : *list) {
                if (app.id() == appId) {
                    monitor_->quitWithToast(app);
                    return;
                }
            }
        }
    };
    notch_->start(
        std::move(services), [this](const std::string& section) { launch_->pendingSectionChanged(section); },
        [this] { launch_->openNotchSettings(); });
}

// Three outcomes: "system" gives nullopt and follows the desktop, "dark" gives true, and any other
// value gives false, the light theme.
void AppModel::applyTheme() {
    const std::string theme = LaunchSequence::theme(*settings_);
    theme_->setForcedDark(theme == "system" ? std::nullopt : std::optional<bool>(theme == "dark"));
}

void AppModel::start() {
    // The items are asked for first, so the tray can settle on its backend while the launch
    // sequence runs.
    tray_->refresh();
    launch_->launchOnce();
    // Without a tray the main window is the way in, whatever "openWindowAtLaunch" says (onboarding first);
    // whether there is one is known once the status-notifier watcher has answered.
    auto openWithoutTray = [this] {
        if (!tray_->trayAvailable() && settings_->boolean("onboardingDone", false) &&
            !windows_->isOpen(QStringLiteral("main"))) {
            windows_->open(QStringLiteral("main"));
        }
    };
    // If the backend is already known, the decision is made at once; waiting for a change then
    // could mean waiting for ever.
    if (tray_->backend() != TrayItems::Backend::undecided) {
        openWithoutTray();
        return;
    }
    // The lambda has to end its own connection, but the handle exists only after connect()
    // returns. The shared pointer gives it a place that is filled in afterwards.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(tray_.get(), &TrayItems::backendChanged, this, [once, openWithoutTray] {
        // Disconnected before the window opens, so later changes of the backend, such as a tray
        // restarting, do not bring the main window up again.
        QObject::disconnect(*once);
        openWithoutTray();
    });
}

void AppModel::activate() {
    // Opened first, as there may be no main window yet to bring forward.
    windows_->open(QStringLiteral("main"));
    windows_->bringMainToFront();
}

// Sound has a panel of its own, and the other items share the dropdown. Each branch closes the
// other panel before toggling its own, so the two are not open together.
void AppModel::itemClicked(const QString& item, QRect source) {
    if (item == QLatin1String("sound")) {
        dropdown_->close();
        soundPanel_->toggle(source);
        return;
    }
    soundPanel_->close();
    // Stays "overview" for the main item and for any name that is neither "bluetooth" nor a
    // metric.
    QString section = QStringLiteral("overview");
    if (item == QLatin1String("bluetooth"))
        section = QStringLiteral("bluetooth");
    else if (auto metric = Metric::fromRawValue(item.toStdString()))
        section = qt(MenuBarItems::section(*metric).rawValue());
    // Each item opens the panel on its own page; a tab chosen inside lasts until the panel closes.
    if (!dropdown_->isOpen()) settings_->set("dropdownTab", section.toStdString());
    dropdown_->toggle(source);
}

// Works out what one tray item shows from the monitor's current state and the settings, without
// changing either. It runs for each item at a refresh, so it only reads what is already there and
// starts no sampling.
TrayItemLook AppModel::look(const MenuBarItemId& item) const {
    const QColor ink = tray_->ink();
    const auto& strain = monitor_->strain();
    const LiveSnapshot* snapshot = monitor_->menuBarSnapshot();
    const DisplayUnits units = ViewContext::units();
    switch (item.kind) {
    case MenuBarItemId::Kind::main: {
        return MainItem::look(strain, *settings_, updater_->available().has_value(), ink);
    }
    case MenuBarItemId::Kind::sound:
        return {SquareIcon::symbol(monitor_->soundSymbol(), ink), QStringLiteral("Sound")};
    case MenuBarItemId::Kind::bluetooth: {
        auto lowest = MenuBarItems::lowest(monitor_->bluetooth());
        const std::string text = MenuBarItems::bluetoothDescription(lowest);
        // No device reports a charge, so there is no percentage to draw and the general symbol
        // stands in.
        if (!lowest) return {SquareIcon::symbol("dot.radiowaves.left.and.right", ink), qt(text)};
        return {SquareIcon::device(DeviceKind::symbol(lowest->device), lowest->percent, ink), qt(text)};
    }
    case MenuBarItemId::Kind::metric: {
        // Strain comes before the user's chosen mode: the metric that is under strain shows the
        // strained value, while the other items keep their normal look.
        if (strain && static_cast<Metric::Kind>(strain->metric) == static_cast<Metric::Kind>(item.metric)) {
            return {SquareIcon::strain(strain->value), qt("Under strain: " + strain->text)};
        }
        // Before the first sample there are no numbers, so the item shows its symbol and title and
        // keeps its place in the tray.
        if (!snapshot) {
            return {SquareIcon::symbol(item.metric.symbol(), ink), qt(item.metric.title())};
        }
        const MenuBarItemMode mode = MenuBarItems::mode(item.metric, *settings_);
        const auto& series = monitor_->menuBarHistory();
        auto it = series.find(item.metric);
        // One empty series shared by all calls, for a metric that has no history yet.
        static const std::vector<GraphPoint> none;
        // Laid out here only for its accessibility text, which becomes the item's description;
        // SquareIcon::metric() draws the picture separately.
        const auto layout =
            MenuBarRenderer::layout(item.metric, mode, *snapshot, MenuBarRenderer::showsLabels(*settings_), units);
        return {SquareIcon::metric(item.metric, mode, *snapshot, it == series.end() ? none : it->second, units, ink),
                qt(layout.accessibility)};
    }
    }
    return {};
}

// Raises every open window in this order, so the last open one in the list ends on top and makes
// the final request for focus. With "main" and "settings" open, that is "settings".
void AppModel::bringToFront() {
    for (const char* id : {"onboarding", "whats-new", "main", "settings"}) {
        if (!windows_->isOpen(id)) continue;
        QQuickWindow* window = windows_->window(id);
        window->raise();
        window->requestActivate();
    }
}

void AppModel::saveScreenshots() {
    const QString folder = qEnvironmentVariable("TAVRIX_SCREENSHOT_DIR");
    for (const char* id : {"onboarding", "whats-new", "main", "settings"}) {
        if (!windows_->isOpen(id)) continue;
        // The names are fixed, so each round overwrites the pictures of the one before.
        windows_->window(id)->grabWindow().save(folder + "/" + id + ".png");
    }
    if (dropdown_->isOpen()) dropdown_->window()->grabWindow().save(folder + "/dropdown.png");
}

void AppModel::shutdown() {
    // Runs once: an explicit call on quitting and the one in the destructor do not repeat the
    // work.
    if (shutDown_) return;
    shutDown_ = true;
    screenshots_.stop();
    // The static hooks are cut first, so nothing outside can call into parts that are about to go.
    SettingsModel::setOpenAction(nullptr);
    LoginItemSwitch::setBackend(nullptr, {});
    // Sampling stops with the engine (a sample in flight finishes first). Its result, posted to this object, is
    // taken in now: on a loaded machine a sample can take seconds, and a quit soon after a start would otherwise
    // keep no minute at all. What was recorded is written before the files close.
    engine_sampler_.reset();
    // Delivers only the queued calls addressed to this object, which include the jobs sent through
    // post. It has to stand between the end of the sampler and the flush: earlier, the last sample
    // might not be posted yet; later, its record would miss the file.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (router_) router_->shutdown();
    // Blocks until the writes are done. After the reset, the monitor's history functions find a
    // null pointer and do nothing.
    if (history_) history_->flush().wait();
    history_.reset();
    X11GlobalHotKey::shutdown();
}

} // namespace tavrix::app
