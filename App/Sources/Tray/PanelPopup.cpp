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

void PanelPopup::make() {
    auto* window = new QQuickWindow();
    window->setFlags(Qt::Popup | Qt::FramelessWindowHint);
    window->setColor(Qt::transparent);
    window->resize(size_);
    window->installEventFilter(this);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible) emit shown();
        else emit hidden();
    });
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
    if (!window_) make();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), window_->size());
    window_->setGeometry(placement(anchor, window_->size(), area));
    window_->show();
    window_->requestActivate();
}

void PanelPopup::close() {
    if (window_) window_->hide();
}

bool PanelPopup::isOpen() const {
    return window_ && window_->isVisible();
}

bool PanelPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrix::app
