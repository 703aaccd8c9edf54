/*
 * Builds the application's parts in one constructor and wires them together: settings and theme
 * first, then platform services, alerts, audio router and monitor, then windows, panels, tray and
 * launch sequence. Many parts receive plain pointers to earlier ones, so the order of construction
 * matters. Afterwards monitor signals and settings changes refresh the tray, which asks look() for
 * each icon, while tray clicks come back through itemClicked(). start() runs once everything is
 * wired, and shutdown() ends sampling before the router and the history.
 */
#include "AppModel.hpp"

#include "Alerts/AlertCenter.hpp"
#include "Bluetooth/DeviceKind.hpp"
#include "Audio/AppAudioRouter.hpp"
#include "MarkImages.hpp"
#include "MenuBar/PanelPopup.hpp"
#include "Monitor.hpp"
#include "Platform/BoottimeScheduler.hpp"
#include "Platform/GlobalHotKeyX11.hpp"
#include "Platform/WindowManager.hpp"
#include "Settings/LoginItemSwitch.hpp"
#include "Settings/SettingsModel.hpp"
#include "Settings/SettingsWindow.hpp"
#include "Platform/Screens.hpp"
#include "SoundSymbol.hpp"
#include "Theme.hpp"
#include "ViewContext.hpp"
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

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

#include <unistd.h>

namespace tavrix::app {

namespace {

// Centres a picture on a transparent square and recolours it. The canvas has 44 pixels at ratio 2,
// so the painter works on 22 units a side.
QImage inSquare(const QImage& picture, const QColor& ink) {
    QImage square(QSize(44, 44), QImage::Format_ARGB32_Premultiplied);
    square.setDevicePixelRatio(2);
    square.fill(Qt::transparent);
    QPainter p(&square);
    // The size in units, not pixels, so a picture with its own pixel ratio is still centred as it
    // is drawn.
    const QSizeF size = picture.deviceIndependentSize();
    p.drawImage(QPointF((SquareIcon::kSide - size.width()) / 2, (SquareIcon::kSide - size.height()) / 2), picture);
    // SourceIn keeps the alpha already painted and takes the colour from the fill: with an opaque
    // ink, a half-transparent pixel becomes ink at half strength and the empty surroundings stay
    // empty.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(0, 0, SquareIcon::kSide, SquareIcon::kSide), ink);
    p.end();
    return square;
}

} // namespace

/// The router as the app model calls it.
struct AppModel::RouterHook final : AudioRouterHook {
    // Holds only a reference, so the router must outlive the hook.
    explicit RouterHook(AppAudioRouter& router) : router(router) {}
    void start() override { router.start(); }
    void refresh(bool rescan) override { router.refresh(rescan); }
    AppAudioRouter& router;
};

AppModel::AppModel(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    // The store comes first because the settings model, alerts, router, monitor, tray and launch
    // sequence are all built on it.
    settings_ = makeFileSettingsStore(defaultSettingsPath());
    ViewContext::setSettings(settings_.get());
    settingsModel_ = std::make_unique<SettingsModel>(*settings_);
    SettingsModel::setShared(settingsModel_.get());
    appearance_ = makeSystemAppearance();
    theme_ = std::make_unique<Theme>(appearance_.get());
    Theme::setShared(theme_.get());
    // The variable can hold a list, such as "ubuntu:GNOME", so it is searched and not compared
    // whole. look() passes the result on when it picks the tray ink.
    darkPanel_ = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"), Qt::CaseInsensitive);

    background_ = std::make_unique<SerialWorker>("tavrix.services");
    engine_sampler_ = std::make_unique<MonitorEngine>(makeSystemEngineSources());
    history_ = HistoryStore::create(HistoryStore::defaultURL());
    notifications_ = platform::makeNotifications();
    path_ = makeSystemPathMonitor();
    crashes_ = makeSystemCrashScanner(std::chrono::system_clock::now());
    power_ = platform::makePowerMode();
    thermal_ = platform::makeThermalStatus();
    bluetoothControl_ = platform::makeBluetoothControl();
    apps_ = platform::makeAppTermination();
    loginItem_ = platform::makeLoginItem();

    QPointer<AppModel> self(this);
    // The call is queued even when it comes from the main thread, so a job never runs inside its
    // caller. This object is the receiver, and Qt discards queued calls whose receiver has been
    // destroyed.
    auto post = [self](std::function<void()> job) {
        if (!self) return;
        QMetaObject::invokeMethod(self.data(), [job = std::move(job)] { job(); }, Qt::QueuedConnection);
    };
    // One worker serves the login switch, the alerts, the monitor and the settings window. The
    // function reaches it through this object, which is why shutdown() takes it back from
    // LoginItemSwitch, where it is held statically.
    auto background = [this](std::function<void()> job) { background_->post(std::move(job)); };
    LoginItemSwitch::setBackend(loginItem_.get(), background);
    // Pages times page size, widened before multiplying: 4,194,304 pages of 4,096 bytes give
    // 17,179,869,184 bytes, which would not fit in 32 bits.
    const std::uint64_t memory =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));

    AlertCenterServices alertServices;
    alertServices.clock = &SystemClock::shared();
    alertServices.settings = settings_.get();
    alertServices.post = post;
    alertServices.background = background;
    alertServices.notifications = notifications_.get();
    alertServices.path = path_.get();
    // AlertCenter calls this from its background job, so the scan blocks the worker and not the
    // interface.
    alertServices.crashes = [this](WallTime now) { return crashes_->newReports(now); };
    alertServices.microphoneApps = [] { return MicrophoneReader::appsUsingInput(); };
    alertServices.installedMemory = memory;
    alerts_ = std::make_unique<AlertCenter>(std::move(alertServices));

    // Made before the monitor, which gets the hook as a plain pointer.
    router_ = std::make_unique<AppAudioRouter>(*settings_, BoottimeScheduler::shared());
    routerHook_ = std::make_unique<RouterHook>(*router_);

    MonitorServices services;
    services.scheduler = &BoottimeScheduler::shared();
    services.clock = &SystemClock::shared();
    services.settings = settings_.get();
    services.post = post;
    services.background = background;
    services.sample = [this](SampleDetail detail, int topApps, bool threads, std::function<void(LiveSnapshot)> done) {
        // shutdown() drops the sampler while the monitor still exists; a request after that ends
        // here and done is not called.
        if (engine_sampler_) engine_sampler_->sample(detail, topApps, threads, std::move(done));
    };
    // Without a history store these hooks stay unset. The tests inside them cover the time after
    // shutdown() has released the store while the monitor can still call.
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
    }
    services.alerts = alerts_.get();
    services.router = routerHook_.get();
    services.readBluetooth = [] { return BluetoothReader::read(); };
    services.readSound = [] { return SoundController::read(); };
    services.setVolume = [](double v) { SoundController::setVolume(v); };
    services.setMuted = [](bool m) { SoundController::setMuted(m); };
    services.power = power_.get();
    services.thermal = thermal_.get();
    services.bluetoothControl = bluetoothControl_.get();
    services.apps = apps_.get();
    services.ownAppId = ViewContext::ownBundlePath().toStdString();
    services.physicalMemory = memory;
    monitor_ = std::make_unique<Monitor>(std::move(services));

    windows_ = std::make_unique<WindowManager>(engine_);
    // The same map goes to the window manager and to both panels, so their QML shares one monitor
    // and one router. It carries plain pointers and keeps neither alive.
    const QVariantMap context{{QStringLiteral("monitor"), QVariant::fromValue(monitor_.get())},
                              {QStringLiteral("router"), QVariant::fromValue(router_.get())}};
    windows_->setContext(context);
    // Stored statically and bound to this object, so shutdown() has to clear it.
    SettingsModel::setOpenAction([this] { windows_->open(QStringLiteral("settings")); });
    settingsScreens_ = makeSystemScreens();
    {
        SettingsWindow::Services services;
        services.screens = settingsScreens_.get();
        services.alerts = alerts_.get();
        services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
        services.historyFile = HistoryStore::defaultURL();
        if (history_) services.deleteHistory = [this] { return history_->deleteAll(); };
        services.background = background;
        // The shortcut is registered through X11, so it is not offered when Qt itself runs on its
        // "wayland" platform. The test looks at Qt's platform, not at the desktop session.
        services.shortcutAvailable = QGuiApplication::platformName() != QLatin1String("wayland");
        settingsWindow_ = std::make_unique<SettingsWindow>(std::move(services));
    }
    dropdown_ = std::make_unique<PanelPopup>(engine_, QStringLiteral("DropdownView"), QSize(380, 560));
    dropdown_->setContext(context);
    soundPanel_ = std::make_unique<PanelPopup>(engine_, QStringLiteral("SoundMenuPanel"), QSize(340, 240));
    soundPanel_->setContext(context);
    // Both panels count as the same compact view. Each shown must be matched by one hidden, or the
    // monitor's idea of what is on screen drifts.
    for (PanelPopup* panel : {dropdown_.get(), soundPanel_.get()}) {
        connect(panel, &PanelPopup::shown, this, [this] { monitor_->viewAppeared(Monitor::compact); });
        connect(panel, &PanelPopup::hidden, this, [this] { monitor_->viewDisappeared(Monitor::compact); });
    }
    connect(windows_.get(), &WindowManager::opened, this, [this](const QString& id) {
        if (id != QLatin1String("main")) return;
        QQuickWindow* window = windows_->window(id);
        // If opened arrives again while the window is already counted, the mark stops a second
        // viewAppeared(): open, open and hide then report one appearance and one disappearance.
        if (window->property("tavrixCounted").toBool()) return;
        window->setProperty("tavrixCounted", true);
        monitor_->viewAppeared(Monitor::window);
        connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
            if (visible) return;
            window->setProperty("tavrixCounted", false);
            monitor_->viewDisappeared(Monitor::window);
        });
    });

    // The tray pulls its pictures through look(), which reads the monitor and the theme, so both
    // must exist before the first refresh.
    tray_ = std::make_unique<TrayItems>(*settings_, [this](const MenuBarItemId& item) { return look(item); });
    connect(tray_.get(), &TrayItems::clicked, this, &AppModel::itemClicked);
    // These cover the monitor readings look() draws from. The list works only because the four
    // signals share one signature; a signal with other parameters needs its own connect.
    for (auto signal : {&Monitor::menuBarChanged, &Monitor::strainChanged, &Monitor::soundSymbolChanged,
                        &Monitor::bluetoothChanged}) {
        connect(monitor_.get(), signal, tray_.get(), &TrayItems::refresh);
    }
    connect(theme_.get(), &Theme::appearanceChanged, tray_.get(), &TrayItems::refresh);

    LaunchActions actions;
    actions.applyAppearance = [this](const std::string&) { applyTheme(); };
    actions.applyDockPresence = [](bool) {}; // no Dock here
    // Steps with nothing to do get an empty function, because calling an unset std::function
    // throws.
    actions.touchUpdater = [] {};
    actions.registerHotKey = [](std::function<void()> action) { GlobalHotKeyX11::registerHotKey(std::move(action)); };
    actions.unregisterHotKey = [] { GlobalHotKeyX11::unregisterHotKey(); };
    actions.takePendingWhatsNew = [] { return false; };
    actions.openWindow = [this](const std::string& id) { windows_->open(QString::fromStdString(id)); };
    actions.bringMainToFront = [this] { windows_->bringMainToFront(); };
    actions.startMonitor = [this] { monitor_->start(); };
    actions.startNotch = [] {};
    actions.openSettings = [this] { windows_->open(QStringLiteral("settings")); };
    actions.activate = [] {};
    actions.clearPendingSection = [this] { alerts_->clearPendingSection(); };
    launch_ = std::make_unique<LaunchSequence>(*settings_, std::move(actions));
    // Carries a clicked notification's page to the launch sequence, or nullopt when it is cleared.
    // If the sequence answers by calling clearPendingSection, the signal comes back once with
    // nullopt and stops there, as AlertCenter ignores a repeated value.
    connect(alerts_.get(), &AlertCenter::pendingSectionChanged, this, [this] {
        const auto& section = alerts_->pendingSection();
        launch_->pendingSectionChanged(section ? std::optional<std::string>(std::string(section->rawValue()))
                                               : std::nullopt);
    });

    // The tray follows its settings live; the hot key and the theme follow theirs.
    std::vector<std::string> trayKeys{"menuBarStyle", "menuBarLabels", "warnUnderStrain", "menuBar.sound",
                                      "menuBar.bluetooth"};
    // Built from Metric::allCases, so a new metric has both its keys followed without a change
    // here.
    for (Metric m : Metric::allCases) {
        trayKeys.push_back("menuBar." + std::string(m.rawValue()));
        trayKeys.push_back("menuBarMode." + std::string(m.rawValue()));
    }
    for (const auto& key : trayKeys) {
        subscriptions_.push_back(settings_->observe(key, [self](const auto&...) {
            // Queued, so the icons are redrawn from the event loop and not in the middle of a
            // settings write. The test guards the read of tray_ if the model is already gone.
            if (self) QMetaObject::invokeMethod(self->tray_.get(), &TrayItems::refresh, Qt::QueuedConnection);
        }));
    }
    subscriptions_.push_back(settings_->observe("globalShortcut", [self](const auto&...) {
        if (self) QMetaObject::invokeMethod(self.data(), [self] { if (self) self->launch_->updateShortcut(); }, Qt::QueuedConnection);
    }));
    subscriptions_.push_back(settings_->observe("theme", [self](const auto&...) {
        if (self) QMetaObject::invokeMethod(self.data(), [self] { if (self) self->applyTheme(); }, Qt::QueuedConnection);
    }));

    const QString shots = qEnvironmentVariable("TAVRIX_SCREENSHOT_DIR");
    // Without the variable the timer never starts. With it, the files are written every 5 seconds
    // under fixed names, each round replacing the last.
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        screenshots_.setInterval(5000);
        connect(&screenshots_, &QTimer::timeout, this, &AppModel::saveScreenshots);
        screenshots_.start();
    }
}

AppModel::~AppModel() {
    // Does nothing if shutdown() already ran. It is called from the body because the members it
    // uses are still alive here.
    shutdown();
}

void AppModel::applyTheme() {
    const std::string theme = LaunchSequence::theme(*settings_);
    // "system" gives nullopt, which forces nothing; "dark" gives true, and any other text gives
    // false, the light look.
    theme_->setForcedDark(theme == "system" ? std::nullopt : std::optional<bool>(theme == "dark"));
}

void AppModel::start() {
    tray_->refresh();
    // Without a tray the main window is the way in, whatever "openWindowAtLaunch" says (onboarding first).
    launch_->launchOnce();
    // Tested after launchOnce(), so a main window it has just opened is not opened again. Until
    // onboardingDone is set, the main window is not forced open here.
    if (!TrayItems::trayAvailable() && settings_->boolean("onboardingDone", false) &&
        !windows_->isOpen(QStringLiteral("main"))) {
        windows_->open(QStringLiteral("main"));
    }
}

void AppModel::activate() {
    windows_->open(QStringLiteral("main"));
    windows_->bringMainToFront();
}

void AppModel::itemClicked(const QString& item, QPoint anchor) {
    // The two panels exclude each other: the other one is closed before this one is toggled. Sound
    // has its own panel, and the remaining items share the dropdown.
    if (item == QLatin1String("sound")) {
        dropdown_->close();
        soundPanel_->toggle(anchor);
        return;
    }
    soundPanel_->close();
    // Stays in force for the main item and for any text that is neither "bluetooth" nor a metric's
    // raw value.
    QString section = QStringLiteral("overview");
    if (item == QLatin1String("bluetooth")) section = QStringLiteral("bluetooth");
    else if (auto metric = Metric::fromRawValue(item.toStdString())) section = qt(MenuBarItems::section(*metric).rawValue());
    // Set before the toggle, so an existing window knows its section by the time it appears.
    if (dropdown_->window()) dropdown_->window()->setProperty("opens", section);
    dropdown_->toggle(anchor);
}

// Gives the picture and text for one tray item from the current state, without changing any. Both
// strain and snapshot can be empty, so each use is tested first.
TrayItemLook AppModel::look(const MenuBarItemId& item) const {
    const QColor ink = trayInk(theme_->dark(), darkPanel_);
    const auto& strain = monitor_->strain();
    const LiveSnapshot* snapshot = monitor_->menuBarSnapshot();
    const DisplayUnits units = ViewContext::units();
    switch (item.kind) {
    case MenuBarItemId::Kind::main: {
        // The main icon turns into the warning only in compact mode and with the setting on, which
        // is on by default. Otherwise it is the mark in the tray ink.
        if (strain && MenuBarItems::isCompact(*settings_) && settings_->boolean("warnUnderStrain", true)) {
            return {SquareIcon::strain(strain->value), qt("Under strain: " + strain->text)};
        }
        return {inSquare(menuBarImage(2), ink), QStringLiteral("Tavrix")};
    }
    case MenuBarItemId::Kind::sound:
        return {SquareIcon::symbol(monitor_->soundSymbol(), ink), QStringLiteral("Sound")};
    case MenuBarItemId::Kind::bluetooth: {
        auto lowest = MenuBarItems::lowest(monitor_->bluetooth());
        const std::string text = MenuBarItems::bluetoothDescription(lowest);
        // With no lowest device there is no percentage to draw, so a general symbol is shown.
        // Otherwise the icon is that device's own, with its charge.
        if (!lowest) return {SquareIcon::symbol("dot.radiowaves.left.and.right", ink), qt(text)};
        return {SquareIcon::device(DeviceKind::symbol(lowest->device), lowest->percent, ink), qt(text)};
    }
    case MenuBarItemId::Kind::metric: {
        // Only the item of the strained metric changes; strain on one metric leaves the others
        // showing their normal values.
        if (strain && static_cast<Metric::Kind>(strain->metric) == static_cast<Metric::Kind>(item.metric)) {
            return {SquareIcon::strain(strain->value), qt("Under strain: " + strain->text)};
        }
        // Until the first snapshot arrives, the metric's symbol and title are shown in place of a
        // made-up value.
        if (!snapshot) {
            return {SquareIcon::symbol(item.metric.symbol(), ink), qt(item.metric.title())};
        }
        const MenuBarItemMode mode = MenuBarItems::mode(item.metric, *settings_);
        const auto& series = monitor_->menuBarHistory();
        auto it = series.find(item.metric);
        // Used for a metric without history yet. Being a lasting object, it lets both sides of the
        // choice below be references, so the series is not copied.
        static const std::vector<GraphPoint> none;
        // Only the accessibility text of this layout is used here; the picture comes from
        // SquareIcon::metric().
        const auto layout = MenuBarRenderer::layout(item.metric, mode, *snapshot, MenuBarRenderer::showsLabels(*settings_), units);
        return {SquareIcon::metric(item.metric, mode, *snapshot, it == series.end() ? none : it->second, units, ink),
                qt(layout.accessibility)};
    }
    }
    return {};
}

void AppModel::saveScreenshots() {
    const QString folder = qEnvironmentVariable("TAVRIX_SCREENSHOT_DIR");
    for (const char* id : {"onboarding", "whats-new", "main", "settings"}) {
        // The test comes first because the window pointer is used unchecked on the next line;
        // closed windows keep their last picture on disk.
        if (!windows_->isOpen(id)) continue;
        windows_->window(id)->grabWindow().save(folder + "/" + id + ".png");
    }
    if (dropdown_->isOpen()) dropdown_->window()->grabWindow().save(folder + "/dropdown.png");
}

void AppModel::shutdown() {
    if (shutDown_) return;
    // Set before the work, so a second call, including the destructor's, returns at once.
    shutDown_ = true;
    screenshots_.stop();
    // Both hooks live in static state and refer to this object or its members, so they are taken
    // back before anything is released.
    SettingsModel::setOpenAction(nullptr);
    LoginItemSwitch::setBackend(nullptr, {});
    // Sampling stops with the engine (a sample in flight finishes first); its result, posted to this
    // object, is dropped with it. What was recorded is written before the files close.
    engine_sampler_.reset();
    if (router_) router_->shutdown();
    // Blocks until the pending writes are finished, then the store is released. After that the
    // monitor's history hooks find it empty and do nothing.
    if (history_) history_->flush().wait();
    history_.reset();
    // The hot key is registered through static functions, so destroying the members would not
    // release it.
    GlobalHotKeyX11::shutdown();
}

} // namespace tavrix::app
