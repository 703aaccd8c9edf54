/*
 * Gives QML the settings window's facts and actions, drawn from the installed services and the
 * shared settings and theme. One pointer names the current window: whichever took services last,
 * or one that `create` makes with empty services when there is none. Services may be absent, so
 * the methods that call one test it first and otherwise do nothing or report a plain default.
 */
#include "Settings/SettingsWindow.hpp"

#include "Notch/NotchScreen.hpp"
#include "Platform/WindowPlacement.hpp"
#include "QtText.hpp"
#include "Settings/AppTheme.hpp"
#include "Settings/BuildInfo.hpp"
#include "SettingsModel.hpp"
#include "Theme.hpp"
#include "Vocabulary/Metric.hpp"

#include <QFile>
#include <QJSEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSysInfo>

#include <algorithm>

namespace tavrix::app {

namespace {

// Turns null by itself when the window is destroyed, so `shared` can return null and callers test
// for it.
QPointer<SettingsWindow> sharedWindow;

// The least height the window shrinks to on a short screen: the tab bar and a few rows of the pane.
constexpr int minimumHeight = 300;
// Qt's own bound of a window's size.
constexpr int unbounded = (1 << 24) - 1;

struct Tab {
    const char* title;
    const char* symbol;
    const char* value;
};

// The order here is the order on screen. `value` is what "settingsTab" stores and what `shownTab`
// matches, so changing one sends users who stored it back to "general".
constexpr Tab allTabs[] = {
    {"General", "gearshape", "general"},
    {"Appearance", "circle.lefthalf.filled", "appearance"},
    {"Menu Bar", "menubar.rectangle", "menuBar"},
    {"Notch", "rectangle.topthird.inset.filled", "notch"},
    {"Alerts", "bell", "alerts"},
    {"Privacy", "hand.raised", "privacy"},
    {"Updates", "arrow.down.circle", "updates"},
    {"About", "info.circle", "about"},
};

} // namespace

SettingsWindow::SettingsWindow(Services services, QObject* parent) : QObject(parent) {
    // Going through the setter also makes the new window the shared one.
    setServices(std::move(services));
}

SettingsWindow::~SettingsWindow() = default;

SettingsWindow* SettingsWindow::shared() {
    return sharedWindow.data();
}

SettingsWindow* SettingsWindow::create(QQmlEngine*, QJSEngine*) {
    if (!sharedWindow) {
        sharedWindow = new SettingsWindow(Services{});
        // A window made here has no C++ owner, so the QML engine deletes it.
        QJSEngine::setObjectOwnership(sharedWindow.data(), QJSEngine::JavaScriptOwnership);
        return sharedWindow.data();
    }
    // A window the application made stays its own; without this the engine would take ownership of
    // the returned singleton and delete it too.
    QJSEngine::setObjectOwnership(sharedWindow.data(), QJSEngine::CppOwnership);
    return sharedWindow.data();
}

void SettingsWindow::setServices(Services services) {
    // The services and the shared pointer change before the signal, so bindings that re-read their
    // properties on it get the new values.
    services_ = std::move(services);
    sharedWindow = this;
    emit servicesChanged();
}

bool SettingsWindow::hasNotchScreen(const std::vector<ScreenInfo>& screens) {
    return notchScreen(screens).has_value();
}

bool SettingsWindow::hasNotchScreen() const {
    return services_.screens && hasNotchScreen(services_.screens->screens());
}

QVariantList SettingsWindow::tabs() const {
    const bool notch = hasNotchScreen();
    QVariantList list;
    for (const Tab& tab : allTabs) {
        // The row is dropped by its value, since a notch can come and go with the screens between
        // two calls.
        if (QLatin1String(tab.value) == QLatin1String("notch") && !notch) continue;
        list.append(QVariantMap{{"title", tab.title}, {"symbol", tab.symbol}, {"value", tab.value}});
    }
    return list;
}

QString SettingsWindow::shownTab(const QString& stored) const {
    // Only the tabs present now count: a stored "notch" shows "general" on a computer without a
    // notch, and shows again once such a screen is back.
    for (const QVariant& tab : tabs()) {
        if (tab.toMap().value("value").toString() == stored) return stored;
    }
    return QStringLiteral("general");
}

QString SettingsWindow::version() const {
    return qt(BuildInfo::version());
}

QString SettingsWindow::supportAddress() const {
    return qt(services_.supportAddress);
}

QString SettingsWindow::donationPage() const {
    return qt(services_.donationPage);
}

QString SettingsWindow::networkUse() const {
    return services_.updatesConfigured ? QStringLiteral("Update checks only") : QStringLiteral("None");
}

QString SettingsWindow::platformLine() const {
    // The architecture is the one Qt was built for, not one read from the running machine.
    return QSysInfo::buildCpuArchitecture() + QStringLiteral(" \u00b7 Linux");
}

QString SettingsWindow::shortcutDetail() const {
    if (services_.shortcutAvailable) return {};
    return QStringLiteral("This desktop doesn't let apps use global shortcuts (Wayland)");
}

QString SettingsWindow::metricTitle(const QString& metric) const {
    auto m = Metric::fromRawValue(metric.toStdString());
    return m ? qt(m->title()) : QString();
}

QString SettingsWindow::metricSymbol(const QString& metric) const {
    auto m = Metric::fromRawValue(metric.toStdString());
    return m ? qt(m->symbol()) : QString();
}

bool SettingsWindow::hasView(const QString& name) const {
    // The name comes without its extension and is looked up in the compiled-in resources, not on
    // disk.
    return QFile::exists(QStringLiteral(":/qt/qml/Tavrix/UI/%1.qml").arg(name));
}

void SettingsWindow::fitWindow(QQuickItem* item, int width, int height) {
    QQuickWindow* window = item ? item->window() : nullptr;
    // An item not yet in a window, or a pane that has no size yet, leaves the window as it is.
    if (!window || width <= 0 || height <= 0) return;
    // The pane's height, as far as the screen's free area allows (the pane then scrolls); never narrower
    // than the pane.
    window->setMinimumSize(QSize(width, std::min(height, minimumHeight)));
    // The previous call pinned the window to one size. Both bounds are loosened before placing, or
    // the old ones would hold back the new size.
    window->setMaximumSize(QSize(unbounded, unbounded));
    const QSize size = WindowPlacement::place(*window, QSize(width, height), window->isVisible()).size();
    // Equal bounds fix the window at the size it was given. If 900 was asked for and only 700 was
    // free, both heights become 700.
    window->setMinimumSize(size);
    window->setMaximumSize(size);
}

void SettingsWindow::openUrl(const QString& url) {
    const QUrl link(url);
    if (!link.isValid() || link.isEmpty() || !services_.openUrl) return;
    services_.openUrl(link);
}

void SettingsWindow::emailSupport() {
    const QString address = supportAddress();
    if (address.isEmpty()) return;
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    // The path is set in decoded form, so a percent sign in the address is taken literally rather
    // than as an escape.
    link.setPath(address);
    if (services_.openUrl) services_.openUrl(link);
}

void SettingsWindow::layoutNotch() {
    if (services_.layoutNotch) services_.layoutNotch();
}

void SettingsWindow::applyTheme() {
    Theme* theme = Theme::shared();
    SettingsModel* settings = SettingsModel::shared();
    if (!theme || !settings) return;
    // The choice is read from the store at each call, so the setting must be stored before this
    // runs.
    theme->setForcedDark(AppTheme::forcedDark(AppTheme::current(settings->store())));
}

} // namespace tavrix::app
