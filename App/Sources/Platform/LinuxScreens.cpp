/*
 * Reports Qt's screens and turns their changes into one signal. The list is built afresh on each
 * call, with a requested notch added to the primary screen only. Additions, removals, a new
 * primary screen and geometry changes all go through changedSoon(), which merges a burst into a
 * single emission from the event loop.
 */
#include "Platform/LinuxScreens.hpp"

#include "Platform/DisplayServer.hpp"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

namespace tavrix::app {

namespace {
Q_LOGGING_CATEGORY(screensLog, "tavrix.screens")
} // namespace

LinuxScreens::LinuxScreens(std::optional<QString> notchRequest, QObject* parent)
    : Screens(parent), request_(std::move(notchRequest)) {
    // Dropped here for good, so screens() need not ask about the platform. Without a GUI
    // application the kind is `other`, which drops the request too.
    if (request_ && !DisplayServer::notchPanel(DisplayServer::current())) {
        qCInfo(screensLog, "TAVRIX_NOTCH is ignored on %s: the notch panel needs X11",
               qUtf8Printable(QGuiApplication::platformName()));
        request_.reset();
    }
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // A screen plugged in later needs its own geometry connection, as the loop above covers only
    // those present now.
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        changedSoon();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { changedSoon(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { changedSoon(); });
}

void LinuxScreens::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { changedSoon(); });
}

void LinuxScreens::changedSoon() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a change caused by a listener schedules another emission.
        // Having `this` as context keeps the timer from firing after destruction.
        pending_ = false;
        emit changed();
    });
}

std::vector<ScreenInfo> LinuxScreens::screens() const {
    std::vector<ScreenInfo> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRectF frame = screen->geometry();
        if (screen == primary && request_) {
            // Parsed on each call against the present frame, so a change of resolution can alter
            // the outcome. A request that fails falls through to a plain entry, and the screen is
            // still listed.
            if (auto size = parseNotchSize(request_->toStdString(), frame.width(), frame.height())) {
                out.push_back(notchedScreen(screen->name(), frame, *size));
                continue;
            }
            // Warned once per object, since this runs on every call.
            if (!warned_) {
                warned_ = true;
                qCWarning(screensLog, "TAVRIX_NOTCH=%s is not WIDTHxHEIGHT within the screen: no notch",
                          qUtf8Printable(*request_));
            }
        }
        ScreenInfo info;
        info.name = screen->name();
        info.frame = frame;
        out.push_back(std::move(info));
    }
    return out;
}

std::unique_ptr<Screens> makeSystemScreens() {
    const QByteArray request = qgetenv("TAVRIX_NOTCH");
    // Null means the variable is unset; one that is set but empty still counts as a request and
    // goes to the parser.
    return std::make_unique<LinuxScreens>(request.isNull() ? std::nullopt
                                                           : std::optional<QString>(QString::fromUtf8(request)));
}

} // namespace tavrix::app
