#include "Tray/PanelPopup.hpp"

#include "Platform/ViewLoader.hpp"

#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace tavrix::app {

namespace {

/// A click on the tray item takes the focus from its open panel just before the item reports it: a report
/// that soon after is that same click, which closes the panel rather than opening it again.
constexpr qint64 kSameClickMs = 400;

} // namespace

PanelPopup::PanelPopup(QQmlEngine& engine, QString view, QSize size, QObject* parent)
    : QObject(parent), engine_(engine), view_(std::move(view)), size_(size) {}

PanelPopup::~PanelPopup() {
    delete window_.data();
}

QRect PanelPopup::placement(QPoint anchor, QSize size, QRect screen) {
    int x = anchor.x() - size.width() / 2;
    int y = anchor.y();
    // A tray at the bottom of the screen: hang the panel above the anchor instead.
    if (y + size.height() > screen.bottom() + 1) y = anchor.y() - size.height();
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

PanelPopup::Placement PanelPopup::placement(DisplayServer::Kind server, QPoint anchor, QSize size, QRect screen) {
    if (DisplayServer::globalCoordinates(server))
        return {Qt::Popup | Qt::FramelessWindowHint, placement(anchor, size, screen), false};
    // A Qt popup there hangs from whichever of the app's windows last had input, at the stale position; a
    // window of its own goes where the compositor opens windows.
    return {Qt::Window | Qt::FramelessWindowHint, std::nullopt, true};
}

void PanelPopup::make() {
    server_ = DisplayServer::current();
    auto* window = new QQuickWindow();
    const Placement kind = placement(server_, {}, size_, {});
    closesOnFocusLoss_ = kind.closesOnFocusLoss;
    window->setFlags(kind.flags);
    window->setColor(Qt::transparent);
    window->resize(size_);
    window->installEventFilter(this);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible) emit shown();
        else emit hidden();
    });
    connect(window, &QWindow::activeChanged, this, &PanelPopup::focusChanged);
    if (QQuickItem* item = loadView(engine_, view_, context_, window)) {
        // The panel takes the height its content asks for.
        auto fit = [item, window] {
            if (item->implicitHeight() > 0) window->resize(window->width(), static_cast<int>(item->implicitHeight()));
            item->setSize(window->size());
        };
        connect(item, &QQuickItem::implicitHeightChanged, window, fit);
        fit();
    }
    window_ = window;
}

void PanelPopup::toggle(QPoint anchor) {
    if (isOpen()) {
        close();
        return;
    }
    if (closedByFocusLoss_.isValid() && !closedByFocusLoss_.hasExpired(kSameClickMs)) {
        closedByFocusLoss_.invalidate();
        return;
    }
    if (!window_) make();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), window_->size());
    const Placement place = placement(server_, anchor, window_->size(), area);
    if (place.geometry) window_->setGeometry(*place.geometry);
    wasActive_ = false;
    window_->show();
    window_->requestActivate();
}

void PanelPopup::focusChanged() {
    if (!window_ || !closesOnFocusLoss_) return;
    if (window_->isActive()) {
        wasActive_ = true;
    } else if (wasActive_ && window_->isVisible()) {
        wasActive_ = false;
        close();
        closedByFocusLoss_.start();
    }
}

void PanelPopup::close() {
    if (window_) window_->hide();
}

bool PanelPopup::isOpen() const {
    return window_ && window_->isVisible();
}

namespace {

/// The focus is in a pop-up of the view (a menu open over the panel): Escape is that pop-up's to close.
bool focusInPopup(QQuickWindow* window) {
    for (QQuickItem* item = window->activeFocusItem(); item; item = item->parentItem())
        if (item->inherits("QQuickOverlay")) return true;
    return false;
}

} // namespace

bool PanelPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !focusInPopup(window_)) {
        close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrix::app
