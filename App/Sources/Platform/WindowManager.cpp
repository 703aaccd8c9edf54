/*
 * Keeps at most one window for each id of a fixed table, making it at the first `open` and reusing
 * it afterwards. `make` builds the window, fills it with the view from loadView and records it in
 * `windows_`, through which the other methods find it. Closing does not take the entry out, so a
 * later `open` can show the same window again with its view's state.
 */
#include "Platform/WindowManager.hpp"

#include "Platform/ViewLoader.hpp"
#include "Platform/WindowPlacement.hpp"
#include "Platform/X11Desktops.hpp"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

namespace tavrix::app {

WindowManager::WindowManager(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {}

std::optional<WindowManager::Scene> WindowManager::scene(const QString& id) {
    static const std::map<QString, Scene> scenes{
        {"onboarding", {QStringLiteral("Welcome to Tavrix"), 640, 580, true, QStringLiteral("OnboardingView")}},
        {"whats-new", {QStringLiteral("What’s New in Tavrix"), 560, 600, true, QStringLiteral("WhatsNewView")}},
        {"main", {QStringLiteral("Tavrix"), 1180, 820, false, QStringLiteral("MainWindow")}},
        {"settings", {QStringLiteral("Tavrix Settings"), 520, 640, false, QStringLiteral("SettingsView")}},
    };
    auto it = scenes.find(id);
    if (it == scenes.end()) return std::nullopt;
    return it->second;
}

// The windows are made without a parent, so nothing else deletes them for the manager.
WindowManager::~WindowManager() {
    for (auto& [id, window] : windows_)
        delete window.data();
}

QQuickWindow* WindowManager::make(const QString& id, const Scene& s) {
    auto* window = new QQuickWindow();
    window->setTitle(s.title);
    window->resize(s.width, s.height);
    // Equal minimum and maximum sizes keep the user from resizing it: "onboarding" stays at 640 by
    // 580.
    if (s.fixedSize) {
        window->setMinimumSize(QSize(s.width, s.height));
        window->setMaximumSize(QSize(s.width, s.height));
    }
    QVariantMap properties = context_;
    // Inserted after the shared context, so where both have a key, the value given for this id
    // wins.
    if (auto extra = extras_.find(id); extra != extras_.end())
        for (auto it = extra->second.cbegin(); it != extra->second.cend(); ++it)
            properties.insert(it.key(), it.value());
    if (QQuickItem* item = loadView(engine_, s.view, properties, window)) {
        item->setSize(window->size());
        // The item is the connection's context, so the connection ends with the item and the
        // lambda never runs on a deleted one.
        connect(window, &QQuickWindow::widthChanged, item, [item, window] { item->setWidth(window->width()); });
        connect(window, &QQuickWindow::heightChanged, item, [item, window] { item->setHeight(window->height()); });
    }
    // The view has set its minimum size by now; the first showing opens inside the screen's free area.
    WindowPlacement::place(*window, window->size(), false);
    // Recorded even when no view could be loaded; the next `open` then finds this empty window and
    // does not try the view again.
    windows_[id] = window;
    return window;
}

// An unknown id does nothing and emits nothing. For a known one `opened` is emitted each time,
// also when the window was already showing and is only raised.
void WindowManager::open(const QString& id) {
    auto s = scene(id);
    if (!s) return;
    QQuickWindow* window = this->window(id);
    if (!window) {
        window = make(id, *s);
    } else if (!window->isVisible()) {
        // Opened again: where it was, unless the screens changed under it meanwhile.
        WindowPlacement::place(*window, window->size(), true);
    }
    // Placement comes before this, so the window does not appear in one spot and then jump to
    // another.
    if (!window->isVisible()) window->show();
    window->raise();
    window->requestActivate();
    emit opened(id);
}

void WindowManager::close(const QString& id) {
    if (QQuickWindow* window = this->window(id)) window->close();
}

bool WindowManager::isOpen(const QString& id) const {
    // A closed window may still exist, so existence alone does not count as open.
    QQuickWindow* window = this->window(id);
    return window && window->isVisible();
}

QQuickWindow* WindowManager::window(const QString& id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.data();
}

void WindowManager::bringMainToFront() {
    // After the current turn, so a window that was just asked for exists by then.
    QTimer::singleShot(0, this, [this] {
        for (const auto& [id, window] : windows_) {
            if (!id.startsWith(QLatin1String("main")) || !window) continue;
            // Restored first, since raising a minimized window would not bring it back.
            if (window->windowState() & Qt::WindowMinimized) window->showNormal();
            X11Desktops::moveToCurrent(window);
            window->raise();
            window->requestActivate();
        }
    });
}

} // namespace tavrix::app
