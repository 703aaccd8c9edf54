#pragma once

#include "Platform/DisplayServer.hpp"

#include <QElapsedTimer>
#include <QObject>
#include <QQuickWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

#include <optional>

class QQmlEngine;

namespace tavrix::app {

/// A tray item's panel: a frameless popup window hanging under the item (or at the pointer), kept on screen.
/// Escape, a click elsewhere or a second click on the item closes it. Its view is loaded from the QML module
/// when the module has it; otherwise the panel is empty. On Wayland, where no client knows where the tray or
/// the pointer is, the panel is a frameless window the compositor places, closed when it loses the focus.
class PanelPopup : public QObject {
    Q_OBJECT
public:
    PanelPopup(QQmlEngine& engine, QString view, QSize size, QObject* parent = nullptr);
    ~PanelPopup() override;

    /// Opens the panel at `anchor`, or closes it when it is open.
    void toggle(QPoint anchor);
    void close();
    bool isOpen() const;
    QQuickWindow* window() const { return window_; }

    void setContext(QVariantMap context) { context_ = std::move(context); }

    /// Where a panel of `size` hanging centred under `anchor` goes so that it stays inside `screen`.
    static QRect placement(QPoint anchor, QSize size, QRect screen);

    /// How a panel is put on screen.
    struct Placement {
        Qt::WindowFlags flags;
        /// Where it goes; none: only its size is set and the compositor places it.
        std::optional<QRect> geometry;
        /// It closes when it loses the focus (a click elsewhere).
        bool closesOnFocusLoss = false;
        bool operator==(const Placement&) const = default;
    };
    /// The same on `server`: with global coordinates a popup at the anchor; on Wayland, whose compositor
    /// refuses a client's position and where the anchor is a stale pointer position, a window left to it.
    static Placement placement(DisplayServer::Kind server, QPoint anchor, QSize size, QRect screen);

signals:
    void shown();
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void make();
    void focusChanged();

    QQmlEngine& engine_;
    QString view_;
    QSize size_;
    QVariantMap context_;
    QPointer<QQuickWindow> window_;
    DisplayServer::Kind server_ = DisplayServer::Kind::other;
    bool closesOnFocusLoss_ = false;
    bool wasActive_ = false;
    QElapsedTimer closedByFocusLoss_;
};

} // namespace tavrix::app
