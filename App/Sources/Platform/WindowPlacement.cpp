#include "Platform/WindowPlacement.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tavrix::app::WindowPlacement {

namespace {

// The start of a span of `length` in [start, start + room): `wanted` moved back inside, or `start` when the
// span is longer than the room.
int within(int wanted, int length, int start, int room) {
    if (length >= room) return start;
    return std::clamp(wanted, start, start + room - length);
}

} // namespace

QRect fit(QSize wanted, QSize minimum, QRect area, QMargins frame, std::optional<QPoint> at) {
    const QRect room = area.marginsRemoved(frame);
    const int width = std::max({minimum.width(), std::min(wanted.width(), room.width()), 1});
    // A window on screen keeps its top edge where it is (its toolbar stays under the pointer): it grows and
    // shrinks downward, as tall as the room below its top allows, and moves up only when even its minimum
    // would not fit there.
    const int below = at ? room.bottom() + 1 - std::max(at->y(), room.top()) : room.height();
    const int height = std::max({minimum.height(), std::min({wanted.height(), room.height(), below}), 1});
    const QPoint start =
        at ? *at : QPoint(room.left() + (room.width() - width) / 2, room.top() + (room.height() - height) / 2);
    return {within(start.x(), width, room.left(), room.width()), within(start.y(), height, room.top(), room.height()),
            width, height};
}

QRect place(QWindow& window, QSize wanted, bool keepPlace) {
    QScreen* screen = window.screen();
    if (!keepPlace) {
        if (QScreen* pointer = QGuiApplication::screenAt(QCursor::pos())) screen = pointer;
        if (screen && screen != window.screen()) window.setScreen(screen);
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(wanted);
        return window.geometry();
    }
    const QMargins frame = window.frameMargins().isNull() ? assumedFrame : window.frameMargins();
    const QRect rect = fit(wanted, window.minimumSize(), screen->availableGeometry(), frame,
                           keepPlace ? std::optional<QPoint>(window.position()) : std::nullopt);
    window.setGeometry(rect);
    return rect;
}

} // namespace tavrix::app::WindowPlacement
