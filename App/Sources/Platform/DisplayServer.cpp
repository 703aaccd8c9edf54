/*
 * Sorts Qt platform names into a few kinds and answers from the kind what windows may do there.
 * The same sorting serves the running application and, before Qt starts, the check of the
 * environment for a usable display.
 */
#include "Platform/DisplayServer.hpp"

#include <QGuiApplication>
#include <QString>

#include <cstdlib>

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
    // A platform of kind `other` passes here but not in notchPanel(), which names the kinds it
    // accepts.
    return kind != Kind::wayland;
}

bool notchPanel(Kind kind) {
    return kind == Kind::x11 || kind == Kind::offscreen;
}

std::string missingDisplay(const char* platform, const char* display, const char* waylandDisplay) {
    auto set = [](const char* value) { return value && *value; };
    // With no platform chosen, either display will do, so both are looked for.
    bool x11 = !set(platform), wayland = !set(platform);
    if (set(platform))
        for (const QString& choice : QString::fromLocal8Bit(platform).split(u';', Qt::SkipEmptyParts)) {
            // Plugin arguments after a colon are cut off; without a colon indexOf gives -1 and
            // left() keeps the whole name. For "wayland;xcb" both flags end up set, and one of the
            // two displays is enough.
            switch (kindOf(QStringView(choice).left(choice.indexOf(u':')))) {
            case Kind::x11:
                x11 = true;
                break;
            case Kind::wayland:
                wayland = true;
                break;
            case Kind::offscreen:
            case Kind::other:
                return {}; // draws without a display server, or finds its own
            }
        }
    if ((x11 && set(display)) || (wayland && set(waylandDisplay))) return {};
    if (x11 && wayland) return "no display found: neither DISPLAY nor WAYLAND_DISPLAY is set";
    // `platform` is not null here: were it unset, both flags would be true and the line above
    // would have returned. "xcb" without DISPLAY names DISPLAY and ends in
    // "(QT_QPA_PLATFORM=xcb)".
    return std::string("no display found: ") + (x11 ? "DISPLAY" : "WAYLAND_DISPLAY") +
           " is not set (QT_QPA_PLATFORM=" + platform + ")";
}

std::string missingDisplay() {
    return missingDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
}

} // namespace tavrix::app::DisplayServer
