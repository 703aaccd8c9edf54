#pragma once

#include "Notch/NotchHost.hpp"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QVariantMap>

#include <cstdint>
#include <optional>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QSocketNotifier;
struct xcb_connection_t;

namespace tavrix::app {

class NotchModel;

/// The notch panel on X11: a frameless window that stays on top, bypasses the window manager and never
/// takes focus, holding the notch view. Its bounding shape follows the black shape as drawn, frame by frame and
/// with its rounded bottom corners (so nothing shows beside it, nor square corners, without a compositor);
/// while it ignores the pointer its input region is empty. The pointer is
/// polled while watched (`pollInterval`), on X11 over a connection of the panel's own: one request and its
/// reply, with no other thread to wake. Once the pointer has stood still for `kStillLooks` looks the panel
/// rests: it asks the server for the pointer's raw motion (XInput 2) and looks only every `kRestInterval` ms
/// (for a pointer moved by a warp, which makes no motion), until the first motion wakes the polling again.
/// While it rests, `pointer` answers from the last look when the server's pointer still stands there.
/// On Wayland it makes no panel and polls nothing.
class NotchPanel final : public QObject, public NotchHost {
    Q_OBJECT
public:
    explicit NotchPanel(QQmlEngine& engine, QObject* parent = nullptr);
    /// The model whose shape the panel follows, and the view's initial properties (monitor, router, model,
    /// actions). Given once, before the first panel is made.
    void attach(NotchModel& model, QVariantMap context);
    ~NotchPanel() override;

    QPointF pointer() const override;
    bool popupOpen() const override;
    bool hasPanel() const override { return window_ != nullptr; }
    void makePanel() override;
    void removePanel() override;
    void placePanel(const QRectF& frame) override;
    bool ignoresMouse() const override { return ignores_; }
    void setIgnoresMouse(bool ignores) override;
    void watchPointer(std::function<void()> moved) override;
    void stopWatchingPointer() override;
    bool watchingPointer() const override { return poll_.isActive(); }

    QQuickWindow* window() const { return window_; }
    /// One look at the pointer while watched: runs the watcher when it moved since the last look.
    void poll();
    /// How often the pointer is looked at, in milliseconds: every 50 ms near the panel's frame (or before there
    /// is one), every 150 ms when it is more than 200 points away, since from there it cannot reach the notch
    /// unseen by more than a look.
    static int pollInterval(const QRectF& frame, QPointF pointer);
    /// Looks in a row at a pointer standing still before the panel rests.
    static constexpr int kStillLooks = 4;
    /// How often a resting panel looks at the pointer, in milliseconds.
    static constexpr int kRestInterval = 2000;
    /// Whether the panel rests, waiting for the pointer's first motion.
    bool resting() const { return resting_; }
    /// The black shape as a window region: `shape` in whole pixels with its bottom corners rounded to `radius`
    /// (a pixel is in when its centre is); the top corners stay square. Empty for an empty shape.
    static QRegion shapeRegion(const QRectF& shape, double radius);

private slots:
    /// The view's shape moved: the window's shape follows with the frame that draws it.
    void shapeMoved();

private:
    /// Sets the window's shape when it has moved since it was last set.
    void takeShape();
    void updateShape();
    /// Starts or ends the rest: raw motion asked for and the slow look, or neither.
    void rest(bool on);
    /// Reads what the panel's connection brought; a raw motion among it ends the rest.
    void readEvents();
    /// The pointer in the X server's pixels over the panel's own connection, made on the first call; nothing
    /// without one.
    std::optional<QPoint> nativePointer();
    /// The same over the connection made already; nothing before it.
    std::optional<QPoint> queryPointer() const;

    QQmlEngine& engine_;
    QPointer<NotchModel> model_;
    QVariantMap context_;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> view_;
    QRectF frame_;
    QRegion shown_; ///< the window's shape as last set
    bool shapePending_ = false;
    QTimer shapeGuard_; ///< takes a pending shape when no frame comes to take it
    bool ignores_ = true;
    QTimer poll_;
    QPointF last_;
    std::optional<QPoint> lastNative_;
    std::function<void()> moved_;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    bool connectionTried_ = false;
    std::uint8_t xinputOpcode_ = 0; ///< XInput's major opcode when the server has XInput 2; 0 otherwise
    QSocketNotifier* events_ = nullptr;
    int stillLooks_ = 0;
    bool resting_ = false;
};

} // namespace tavrix::app
