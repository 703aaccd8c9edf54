#pragma once

#include "Platform/DisplayServer.hpp"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QVariantMap>

#include <optional>

class QQmlEngine;

namespace tavrix::app {

/// A tray item's panel: a frameless popup window hanging from the item (or from the point the tray host
/// reports), away from the tray's edge, inside the screen's free area and off the tray's strip; placed again
/// whenever its content changes its height. Escape, a click elsewhere (the desktop, another window, the item
/// itself) or another window taking the focus closes it: on X11 the panel takes the keyboard and the pointer
/// while it shows, as a menu does. Its view is loaded from the QML module when the module has it; otherwise the
/// panel is empty. On Wayland, where no client knows where the tray or the pointer is, the panel is a
/// frameless window of a fixed size (a tiling compositor floats it) that the compositor places, closed when it
/// loses the focus.
class PanelPopup : public QObject {
    Q_OBJECT
public:
    PanelPopup(QQmlEngine& engine, QString view, QSize size, QObject* parent = nullptr);
    ~PanelPopup() override;

    /// Opens the panel hanging from `item` (the tray item's rectangle on screen; a 1 × 1 rectangle is a point),
    /// or closes it when it is open.
    void toggle(QRect item);
    /// The same from a point the host reports (where the item was clicked).
    void toggle(QPoint point) { toggle(QRect(point, QSize(1, 1))); }
    void close();
    bool isOpen() const;
    QQuickWindow* window() const { return window_; }

    void setContext(QVariantMap context) { context_ = std::move(context); }

    /// The screen edge a tray sits at.
    enum class Edge { top, bottom, left, right };
    /// The edge nearest to the item.
    static Edge trayEdge(QRect item, QRect screen);
    /// The band along that edge the tray takes: from the screen's edge through the item's far side and as far
    /// again as the item stands off the edge (a tray's border and padding), and through the strip it keeps out
    /// of the free area (`available`).
    static QRect trayStrip(QRect item, QRect screen, QRect available);
    /// A point the host reports stands for an item as deep again from the edge (the point is about the middle
    /// of a tray's icon), one pixel along it.
    static QRect itemAt(QPoint point, QRect screen);
    /// What is left of `available` for a panel beside that strip.
    static QRect freeArea(QRect item, QRect screen, QRect available);
    /// Where a panel of `size` goes: centred on the item along the tray's edge, against the tray strip on the
    /// side away from the edge, inside `available` and off the strip (shrunk to fit when it is larger).
    static QRect placement(QRect item, QSize size, QRect screen, QRect available);

    /// How a panel is put on screen.
    struct Placement {
        Qt::WindowFlags flags;
        /// Where it goes; none: only its size is set and the compositor places it.
        std::optional<QRect> geometry;
        /// It closes when it loses the focus.
        bool closesOnFocusLoss = false;
        /// It takes the keyboard and the pointer while it shows (Escape and clicks elsewhere reach it).
        bool grabsInput = false;
        bool operator==(const Placement&) const = default;
    };
    /// The same on `server`: with global coordinates a popup at the item; on Wayland, whose compositor
    /// refuses a client's position and where the pointer is a stale position, a window left to it.
    static Placement placement(DisplayServer::Kind server, QRect item, QSize size, QRect screen, QRect available);

signals:
    void shown();
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void make();
    void place();
    void grabInput();
    void focusChanged();

    QQmlEngine& engine_;
    QString view_;
    QSize size_;
    /// The size the content asks for now (the width is fixed).
    QSize wanted_;
    QVariantMap context_;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> content_;
    QRect item_;
    DisplayServer::Kind server_ = DisplayServer::Kind::other;
    bool closesOnFocusLoss_ = false;
    bool grabsInput_ = false;
    bool wasActive_ = false;
    int grabTries_ = 0;
    QElapsedTimer closedByFocusLoss_;
};

} // namespace tavrix::app
