#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>

namespace tavrix::app {

/// What the notch controller needs of the desktop: the pointer, the app's open pop-ups, the panel window
/// and the watching of the pointer. The app gives the X11 panel; tests give a fake. Main thread.
class NotchHost {
public:
    virtual ~NotchHost() = default;

    /// The pointer in global coordinates.
    virtual QPointF pointer() const = 0;
    /// A pop-up of the app (a menu, a list) is on screen: the open panel stays while one is.
    virtual bool popupOpen() const = 0;

    virtual bool hasPanel() const = 0;
    /// Makes the panel with its notch view (not yet on screen).
    virtual void makePanel() = 0;
    /// Takes the panel off screen and drops it.
    virtual void removePanel() = 0;
    /// Frames the panel and puts it on screen in front of every window.
    virtual void placePanel(const QRectF& frame) = 0;
    virtual bool ignoresMouse() const = 0;
    virtual void setIgnoresMouse(bool ignores) = 0;

    /// Starts watching the pointer: `moved` runs on the main thread whenever it moved.
    virtual void watchPointer(std::function<void()> moved) = 0;
    virtual void stopWatchingPointer() = 0;
    virtual bool watchingPointer() const = 0;
};

} // namespace tavrix::app
