#include "Tray/PanelPopup.hpp"

#include "Platform/ViewLoader.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace tavrix::app {

namespace {

/// A click on the tray item takes the focus from its open panel just before the item reports it: a report
/// that soon after is that same click, which closes the panel rather than opening it again.
constexpr qint64 kSameClickMs = 400;
/// Another client may hold the pointer a moment longer (a tray host's own grab during the click): the panel
/// asks again for a while.
constexpr int kGrabRetryMs = 50;
constexpr int kGrabTries = 40;

} // namespace

PanelPopup::PanelPopup(QQmlEngine& engine, QString view, QSize size, QObject* parent)
    : QObject(parent), engine_(engine), view_(std::move(view)), size_(size), wanted_(size) {}

PanelPopup::~PanelPopup() {
    // The window sends events and signals while it is taken down, when it is only half a QQuickWindow: it
    // must no longer reach this panel by then.
    if (QQuickWindow* window = window_.data()) {
        window->removeEventFilter(this);
        window->disconnect(this);
        disconnect(window, nullptr, this, nullptr);
        window_ = nullptr;
        delete window;
    }
}

PanelPopup::Edge PanelPopup::trayEdge(QRect item, QRect screen) {
    const QPoint c = item.center();
    const std::pair<int, Edge> distances[] = {{c.y() - screen.top(), Edge::top},
                                              {screen.bottom() - c.y(), Edge::bottom},
                                              {c.x() - screen.left(), Edge::left},
                                              {screen.right() - c.x(), Edge::right}};
    return std::min_element(std::begin(distances), std::end(distances),
                            [](const auto& a, const auto& b) { return a.first < b.first; })
        ->second;
}

QRect PanelPopup::trayStrip(QRect item, QRect screen, QRect available) {
    // A tray sets its icons as far from its inner side as from the screen's edge (its border, its padding).
    switch (trayEdge(item, screen)) {
    case Edge::top: {
        const int far = item.bottom() + (item.top() - screen.top());
        const int bottom = std::clamp(std::max(far, available.top() - 1), screen.top(), screen.bottom());
        return QRect(QPoint(screen.left(), screen.top()), QPoint(screen.right(), bottom));
    }
    case Edge::bottom: {
        const int far = item.top() - (screen.bottom() - item.bottom());
        const int top = std::clamp(std::min(far, available.bottom() + 1), screen.top(), screen.bottom());
        return QRect(QPoint(screen.left(), top), QPoint(screen.right(), screen.bottom()));
    }
    case Edge::left: {
        const int far = item.right() + (item.left() - screen.left());
        const int right = std::clamp(std::max(far, available.left() - 1), screen.left(), screen.right());
        return QRect(QPoint(screen.left(), screen.top()), QPoint(right, screen.bottom()));
    }
    case Edge::right: {
        const int far = item.left() - (screen.right() - item.right());
        const int left = std::clamp(std::min(far, available.right() + 1), screen.left(), screen.right());
        return QRect(QPoint(left, screen.top()), QPoint(screen.right(), screen.bottom()));
    }
    }
    return {};
}

QRect PanelPopup::itemAt(QPoint point, QRect screen) {
    switch (trayEdge(QRect(point, QSize(1, 1)), screen)) {
    case Edge::top:
        return QRect(QPoint(point.x(), screen.top()), QPoint(point.x(), 2 * point.y() - screen.top()));
    case Edge::bottom:
        return QRect(QPoint(point.x(), 2 * point.y() - screen.bottom()), QPoint(point.x(), screen.bottom()));
    case Edge::left:
        return QRect(QPoint(screen.left(), point.y()), QPoint(2 * point.x() - screen.left(), point.y()));
    case Edge::right:
        return QRect(QPoint(2 * point.x() - screen.right(), point.y()), QPoint(screen.right(), point.y()));
    }
    return QRect(point, QSize(1, 1));
}

QRect PanelPopup::freeArea(QRect item, QRect screen, QRect available) {
    if (item.width() <= 1 && item.height() <= 1) item = itemAt(item.topLeft(), screen);
    const QRect strip = trayStrip(item, screen, available);
    QRect area = available.intersected(screen);
    if (area.isEmpty()) area = screen;
    switch (trayEdge(item, screen)) {
    case Edge::top:
        area.setTop(std::max(area.top(), strip.bottom() + 1));
        break;
    case Edge::bottom:
        area.setBottom(std::min(area.bottom(), strip.top() - 1));
        break;
    case Edge::left:
        area.setLeft(std::max(area.left(), strip.right() + 1));
        break;
    case Edge::right:
        area.setRight(std::min(area.right(), strip.left() - 1));
        break;
    }
    // A tray as deep as the screen leaves nothing: the panel goes over it rather than nowhere.
    if (area.width() <= 0 || area.height() <= 0) area = screen;
    return area;
}

QRect PanelPopup::placement(QRect item, QSize size, QRect screen, QRect available) {
    const QRect area = freeArea(item, screen, available);
    if (item.width() <= 1 && item.height() <= 1) item = itemAt(item.topLeft(), screen);
    const Edge edge = trayEdge(item, screen);
    size = size.boundedTo(area.size());
    int x = item.left() + (item.width() - size.width()) / 2;
    int y = item.top() + (item.height() - size.height()) / 2;
    switch (edge) {
    case Edge::top:
        y = area.top();
        break;
    case Edge::bottom:
        y = area.bottom() + 1 - size.height();
        break;
    case Edge::left:
        x = area.left();
        break;
    case Edge::right:
        x = area.right() + 1 - size.width();
        break;
    }
    x = std::clamp(x, area.left(), area.right() + 1 - size.width());
    y = std::clamp(y, area.top(), area.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

PanelPopup::Placement PanelPopup::placement(DisplayServer::Kind server, QRect item, QSize size, QRect screen,
                                            QRect available) {
    using Kind = DisplayServer::Kind;
    if (DisplayServer::globalCoordinates(server)) {
        // On X11 the panel goes round the window manager (which would not give a popup the focus) and takes
        // the focus itself.
        const Qt::WindowFlags flags = Qt::Popup | Qt::FramelessWindowHint |
                                      (server == Kind::x11 ? Qt::X11BypassWindowManagerHint : Qt::WindowFlags());
        return {flags, placement(item, size, screen, available), true, server == Kind::x11};
    }
    // A Qt popup there hangs from whichever of the app's windows last had input, at the stale position; a
    // window of its own goes where the compositor opens windows.
    return {Qt::Window | Qt::FramelessWindowHint, std::nullopt, true, false};
}

void PanelPopup::make() {
    server_ = DisplayServer::current();
    auto* window = new QQuickWindow();
    const Placement kind = placement(server_, {}, size_, {}, {});
    closesOnFocusLoss_ = kind.closesOnFocusLoss;
    grabsInput_ = kind.grabsInput;
    window->setFlags(kind.flags);
    window->setColor(Qt::transparent);
    window->resize(size_);
    window->installEventFilter(this);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            emit shown();
        else
            emit hidden();
    });
    connect(window, &QWindow::activeChanged, this, &PanelPopup::focusChanged);
    window_ = window;
    if (QQuickItem* item = loadView(engine_, view_, context_, window)) {
        content_ = item;
        // The panel takes the height its content asks for, and is placed again with it.
        connect(item, &QQuickItem::implicitHeightChanged, this, [this] {
            if (content_ && content_->implicitHeight() > 0)
                wanted_.setHeight(static_cast<int>(content_->implicitHeight()));
            place();
        });
        if (item->implicitHeight() > 0) wanted_.setHeight(static_cast<int>(item->implicitHeight()));
    }
    place();
}

void PanelPopup::place() {
    if (!window_) return;
    QRect geometry(window_->position(), wanted_);
    if (!geometry.isValid()) geometry.setSize(size_);
    if (server_ != DisplayServer::Kind::wayland && !item_.isNull()) {
        QScreen* screen = QGuiApplication::screenAt(item_.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            // A view that can make do with less (it scrolls) is told how tall it may be beside the tray.
            const QRect area = freeArea(item_, screen->geometry(), screen->availableGeometry());
            if (content_ && content_->property("maximumHeight").isValid() &&
                content_->property("maximumHeight").toInt() != area.height()) {
                content_->setProperty("maximumHeight", area.height());
            }
            const Placement place = placement(server_, item_, wanted_, screen->geometry(), screen->availableGeometry());
            if (place.geometry) geometry = *place.geometry;
        }
    }
    if (server_ == DisplayServer::Kind::wayland) {
        // A window of a fixed size floats on a tiling compositor rather than taking a tile.
        window_->setMinimumSize(geometry.size());
        window_->setMaximumSize(geometry.size());
        window_->resize(geometry.size());
    } else if (window_->geometry() != geometry) {
        window_->setGeometry(geometry);
    }
    if (content_) content_->setSize(geometry.size());
}

void PanelPopup::toggle(QRect item) {
    if (isOpen()) {
        close();
        return;
    }
    if (closedByFocusLoss_.isValid() && !closedByFocusLoss_.hasExpired(kSameClickMs)) {
        closedByFocusLoss_.invalidate();
        return;
    }
    item_ = item;
    if (!window_)
        make();
    else
        place();
    wasActive_ = false;
    window_->show();
    window_->requestActivate();
    grabTries_ = 0;
    if (grabsInput_) grabInput();
}

void PanelPopup::grabInput() {
    if (!window_ || !window_->isVisible()) return;
    // Both end by themselves when the window is hidden.
    const bool keyboard = window_->setKeyboardGrabEnabled(true);
    const bool pointer = window_->setMouseGrabEnabled(true);
    if ((!keyboard || !pointer) && ++grabTries_ < kGrabTries)
        QTimer::singleShot(kGrabRetryMs, this, &PanelPopup::grabInput);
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
    if (!window_) return;
    if (grabsInput_) {
        window_->setMouseGrabEnabled(false);
        window_->setKeyboardGrabEnabled(false);
    }
    window_->hide();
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
    // Only the panel's own window is watched; it is not asked what it is, as it may be half taken down.
    switch (event->type()) {
    case QEvent::KeyPress:
        // Escape closes a pop-up of the view (a menu open over the panel) first.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !(window_ && focusInPopup(window_))) {
            close();
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        // With the pointer held, a click anywhere comes here: one outside the panel closes it and goes no
        // further (a click on the item does not open it again).
        auto* window = qobject_cast<QWindow*>(watched);
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        if (window && !QRectF(QPointF(0, 0), window->size()).contains(at)) {
            close();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrix::app
