#include "Platform/DisplayServer.hpp"

#include <QGuiApplication>

namespace tavrix::app::DisplayServer {

Kind kindOf(QStringView platformName) {
    if (platformName == u"xcb") return Kind::x11;
    if (platformName == u"wayland" || platformName.startsWith(u"wayland-")) return Kind::wayland;
    if (platformName == u"offscreen") return Kind::offscreen;
    return Kind::other;
}

Kind current() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return Kind::other;
    return kindOf(QGuiApplication::platformName());
}

bool x11() {
    return current() == Kind::x11;
}

bool globalCoordinates(Kind kind) {
    return kind != Kind::wayland;
}

bool notchPanel(Kind kind) {
    return kind == Kind::x11 || kind == Kind::offscreen;
}

} // namespace tavrix::app::DisplayServer
