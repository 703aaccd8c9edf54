#include "Notch/NotchPanel.hpp"

#include "Notch/NotchModel.hpp"
#include "Platform/DisplayServer.hpp"
#include "Platform/ViewLoader.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QSocketNotifier>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace tavrix::app {

NotchPanel::NotchPanel(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    connect(&poll_, &QTimer::timeout, this, &NotchPanel::poll);
    shapeGuard_.setSingleShot(true);
    shapeGuard_.setInterval(100);
    connect(&shapeGuard_, &QTimer::timeout, this, &NotchPanel::takeShape);
}

void NotchPanel::attach(NotchModel& model, QVariantMap context) {
    model_ = &model;
    context_ = std::move(context);
    connect(model_, &NotchModel::changed, this, &NotchPanel::shapeMoved);
}

NotchPanel::~NotchPanel() {
    delete window_.data();
    delete events_;
    if (connection_) xcb_disconnect(connection_);
}

QPointF NotchPanel::pointer() const {
    // At rest the pointer has not moved since the last look, unless it was warped: one request on the panel's
    // own connection tells which, where Qt's would wake its event thread to hand the reply over.
    if (resting_ && lastNative_ && queryPointer() == lastNative_) return last_;
    return QCursor::pos();
}

bool NotchPanel::popupOpen() const {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w == window_.data() || !w->isVisible()) continue;
        if (w->type() == Qt::Popup || w->type() == Qt::ToolTip) return true;
    }
    return false;
}

void NotchPanel::makePanel() {
    // Off X11 there is no panel: a Wayland compositor neither keeps it in place nor tells where the pointer is.
    if (window_ || !DisplayServer::notchPanel(DisplayServer::current())) return;
    auto* window = new QQuickWindow();
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                     Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    window->setColor(Qt::transparent);
    window->setTitle(QStringLiteral("Tavrix notch"));
    QVariantMap properties = context_;
    view_ = nullptr;
    if (QQuickItem* item = loadView(engine_, QStringLiteral("NotchView"), properties, window)) {
        auto fit = [item, window] { item->setSize(window->size()); };
        connect(window, &QWindow::widthChanged, item, fit);
        connect(window, &QWindow::heightChanged, item, fit);
        // The view moves its shape frame by frame; the window's shape goes along.
        QQmlProperty(item, QStringLiteral("shapeRect")).connectNotifySignal(this, SLOT(shapeMoved()));
        QQmlProperty(item, QStringLiteral("cornerRadius")).connectNotifySignal(this, SLOT(shapeMoved()));
        view_ = item;
        connect(window, &QQuickWindow::afterAnimating, this, &NotchPanel::takeShape, Qt::DirectConnection);
    }
    ignores_ = true;
    shown_ = QRegion();
    shapePending_ = false;
    window_ = window;
}

std::optional<QPoint> NotchPanel::nativePointer() {
    if (!connectionTried_) {
        // Qt's own connection hands each reply over from its event thread; a poll at rest should cost one
        // request and its reply, so the panel asks on a connection of its own (to the display Qt uses).
        connectionTried_ = true;
        if (DisplayServer::x11()) {
            int screenNumber = 0;
            xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
            auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
            for (int i = 0; i < screenNumber && screens.rem; ++i)
                xcb_screen_next(&screens);
            if (xcb_connection_has_error(connection) || !screens.rem) {
                xcb_disconnect(connection);
            } else {
                connection_ = connection;
                root_ = screens.data->root;
                const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection_, &xcb_input_id);
                if (xinput && xinput->present) {
                    auto* version = xcb_input_xi_query_version_reply(
                        connection_, xcb_input_xi_query_version(connection_, 2, 0), nullptr);
                    if (version && version->major_version >= 2) xinputOpcode_ = xinput->major_opcode;
                    std::free(version);
                }
                if (xinputOpcode_) {
                    events_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
                    events_->setEnabled(false);
                    connect(events_, &QSocketNotifier::activated, this, &NotchPanel::readEvents);
                }
            }
        }
    }
    return queryPointer();
}

std::optional<QPoint> NotchPanel::queryPointer() const {
    if (!connection_ || xcb_connection_has_error(connection_)) return std::nullopt;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    if (!reply) return std::nullopt;
    const QPoint at(reply->root_x, reply->root_y);
    std::free(reply);
    return at;
}

void NotchPanel::poll() {
    // At rest nothing is converted: only a change of the server's position asks Qt for the pointer.
    if (const auto native = nativePointer()) {
        if (native == lastNative_) {
            if (!resting_ && ++stillLooks_ >= kStillLooks) {
                stillLooks_ = kStillLooks;
                rest(true);
            }
            return;
        }
        lastNative_ = native;
    }
    stillLooks_ = 0;
    if (resting_) rest(false);
    const QPointF now = pointer();
    if (now == last_) return;
    last_ = now;
    if (const int interval = pollInterval(frame_, now); interval != poll_.interval()) poll_.setInterval(interval);
    if (moved_) moved_();
}

void NotchPanel::rest(bool on) {
    if (on && (!xinputOpcode_ || !connection_ || xcb_connection_has_error(connection_))) return;
    if (on == resting_) return;
    resting_ = on;
    // While the panel polls, the motion events would only wake it for nothing: they are asked for at rest only.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u};
    xcb_input_xi_select_events(connection_, root_, 1, &mask.head);
    xcb_flush(connection_);
    // What came before is stale: a reply's reading may have queued motion from before the change.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_))
        std::free(event);
    if (events_) events_->setEnabled(on);
    if (on) {
        poll_.setInterval(kRestInterval);
    } else {
        stillLooks_ = 0;
        poll_.setInterval(pollInterval(frame_, last_));
    }
}

void NotchPanel::readEvents() {
    if (!connection_) return;
    bool moved = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            moved = moved || (generic->extension == xinputOpcode_ && generic->event_type == XCB_INPUT_RAW_MOTION);
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
        // The server is gone: polling goes on at the pace of a moving pointer, and finds nothing.
        rest(false);
        xinputOpcode_ = 0;
        return;
    }
    if (moved && resting_) {
        rest(false);
        poll();
    }
}

int NotchPanel::pollInterval(const QRectF& frame, QPointF pointer) {
    constexpr double near = 200;
    if (frame.isEmpty() || frame.adjusted(-near, -near, near, near).contains(pointer)) return 50;
    return 150;
}

void NotchPanel::removePanel() {
    if (!window_) return;
    window_->hide();
    window_->deleteLater();
    window_ = nullptr;
}

void NotchPanel::placePanel(const QRectF& frame) {
    if (!window_) return;
    frame_ = frame;
    if (poll_.isActive() && !resting_) poll_.setInterval(pollInterval(frame_, last_));
    window_->setGeometry(frame.toAlignedRect());
    updateShape();
    window_->show();
    window_->raise();
}

QRegion NotchPanel::shapeRegion(const QRectF& shape, double radius) {
    const int left = static_cast<int>(std::lround(shape.left()));
    const int right = static_cast<int>(std::lround(shape.right()));
    const int top = static_cast<int>(std::lround(shape.top()));
    const int bottom = static_cast<int>(std::lround(shape.bottom()));
    if (right <= left || bottom <= top) return {};
    const double r = std::clamp(radius, 0.0, std::min((right - left) / 2.0, double(bottom - top)));
    // Rows above the corners are whole; each row of the corners loses the pixels whose centres lie outside the
    // arcs. Rows that lose as many are joined, so the region stays a few rectangles.
    const int bandTop = bottom - static_cast<int>(std::ceil(r));
    QRegion region(left, top, right - left, bandTop - top);
    int runTop = bandTop, runCut = -1;
    auto close = [&](int end) {
        if (runCut >= 0 && end > runTop && right - left > 2 * runCut)
            region += QRect(left + runCut, runTop, right - left - 2 * runCut, end - runTop);
    };
    for (int y = bandTop; y < bottom; ++y) {
        const double dy = y + 0.5 - (bottom - r);
        const double inset = dy <= 0 ? 0 : r - std::sqrt(std::max(0.0, r * r - dy * dy));
        const int cut = static_cast<int>(std::ceil(inset - 0.5));
        if (cut == runCut) continue;
        close(y);
        runTop = y;
        runCut = cut;
    }
    close(bottom);
    return region;
}

void NotchPanel::shapeMoved() {
    if (shapePending_) return;
    shapePending_ = true;
    // The view's changes are drawn in its next frame, which takes the shape along just before it is synchronised
    // (see `makePanel`): the window's shape and its pixels change together. Should no frame come (a change that
    // draws nothing new, a window not yet exposed), the shape follows a moment later all the same. Without a view
    // nothing is drawn, and the shape follows once the changes of this turn of the event loop are in.
    if (view_) {
        if (!shapeGuard_.isActive()) shapeGuard_.start();
        return;
    }
    QMetaObject::invokeMethod(this, &NotchPanel::takeShape, Qt::QueuedConnection);
}

void NotchPanel::takeShape() {
    if (!shapePending_) return;
    shapePending_ = false;
    updateShape();
}

void NotchPanel::updateShape() {
    if (!window_) return;
    QRegion region;
    if (view_) {
        region = shapeRegion(view_->property("shapeRect").toRectF(), view_->property("cornerRadius").toDouble());
    } else if (model_) {
        // No view: the shape the model asks for, hanging from the top centre of the panel.
        const QSizeF size = model_->shapeSize();
        const bool rest = model_->mode().kind == NotchModel::Mode::rest;
        const double shift = rest ? (model_->rightWing() - model_->leftWing()) / 2 : 0;
        region = shapeRegion(QRectF((frame_.width() - size.width()) / 2 + shift, 0, size.width(), size.height()),
                             rest                                            ? 14
                             : model_->mode().kind == NotchModel::Mode::open ? 30
                                                                             : 26);
    } else {
        return;
    }
    // An empty mask would show the whole window: a shape of nothing keeps one pixel out of sight instead.
    if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
    if (region == shown_) return;
    shown_ = region;
    window_->setMask(region);
}

void NotchPanel::setIgnoresMouse(bool ignores) {
    ignores_ = ignores;
    if (window_) window_->setFlag(Qt::WindowTransparentForInput, ignores);
}

void NotchPanel::watchPointer(std::function<void()> moved) {
    if (!DisplayServer::notchPanel(DisplayServer::current())) return; // no pointer to poll off X11
    moved_ = std::move(moved);
    // Awake first, so that `pointer` asks Qt and the two readings below agree.
    rest(false);
    lastNative_ = nativePointer();
    last_ = pointer();
    stillLooks_ = 0;
    poll_.start(pollInterval(frame_, last_));
}

void NotchPanel::stopWatchingPointer() {
    poll_.stop();
    rest(false);
    moved_ = nullptr;
}

} // namespace tavrix::app
