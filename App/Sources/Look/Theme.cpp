/*
 * Holds the light or dark choice, the desktop's own scheme and the reduced-motion switch, and
 * derives the colours and animation curves that QML asks for from them. A change reported by the
 * desktop is queued as a refresh on the Theme's own thread; the refresh reads the settings again
 * and signals only what differs. Colours and curves are not cached, so a binding gets new values
 * when its signal makes it read again. QML gets the object through the shared pointer; if none is
 * set when an engine asks, a Theme without a desktop takes its place.
 */
#include "Theme.hpp"

#include "QtColors.hpp"
#include "TavrixKit/Platform/Appearance.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Palette.hpp"
#include "Vocabulary/PillsAndMeters.hpp"
#include "Vocabulary/Section.hpp"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <cmath>

namespace tavrix::app {

namespace {
// The pointer does not own the Theme and turns null when the Theme is deleted, so create() then
// builds a new one instead of handing out a dangling pointer.
QPointer<Theme> sharedTheme;
} // namespace

// Curve durations are in seconds and QML wants whole milliseconds: 0.25 becomes 250. Under reduced
// motion only the duration drops to 0; the spline points stay, so the map keeps the same shape for
// its readers.
QVariantMap curveForQml(const Curve& curve, bool reduceMotion) {
    QVariantList points;
    for (double v : curve.bezier)
        points.append(v);
    // Rounding instead of truncating keeps a product that lands just under a whole number from
    // losing a millisecond.
    int ms = reduceMotion ? 0 : static_cast<int>(std::lround(curve.duration * 1000));
    return {{QStringLiteral("duration"), ms}, {QStringLiteral("curve"), points}};
}

Theme::Theme(platform::Appearance* appearance, QObject* parent) : QObject(parent), appearance_(appearance) {
    dark_ = platform::prefersDark(appearance_);
    desktopScheme_ = appearance_ ? appearance_->colorScheme() : std::nullopt;
    reduceMotion_ = platform::prefersReducedMotion(appearance_);
    if (appearance_) {
        // The desktop reports on its own thread; the reading happens on ours.
        QPointer<Theme> self(this);
        appearance_->setObserver([self] {
            // Qt drops a queued call when its receiver is deleted before delivery, so a refresh
            // still waiting at that moment does not run.
            if (self) QMetaObject::invokeMethod(self.data(), &Theme::refresh, Qt::QueuedConnection);
        });
    }
}

Theme::~Theme() {
    // After this no observer call is running, so none can post to a Theme that is gone.
    if (appearance_) appearance_->setObserver({});
}

void Theme::setShared(Theme* theme) {
    sharedTheme = theme;
}

Theme* Theme::shared() {
    return sharedTheme.data();
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    if (!sharedTheme) {
        // Without an installed theme the views draw light, with motion: the answer without a desktop.
        sharedTheme = new Theme(nullptr, nullptr);
        // This Theme has no parent, so the engine becomes its owner and deletes it.
        QJSEngine::setObjectOwnership(sharedTheme.data(), QJSEngine::JavaScriptOwnership);
        return sharedTheme.data();
    }
    // An installed Theme stays with whoever created it. Without this call the engine would treat
    // the singleton as its own and delete it on shutdown.
    QJSEngine::setObjectOwnership(sharedTheme.data(), QJSEngine::CppOwnership);
    return sharedTheme.data();
}

void Theme::setForcedDark(std::optional<bool> dark) {
    forcedDark_ = dark;
    refresh();
}

void Theme::refresh() {
    // Forcing overrides only the light or dark choice; the desktop's scheme and the motion switch
    // are still read from the desktop.
    bool dark = forcedDark_ ? *forcedDark_ : platform::prefersDark(appearance_);
    bool reduce = platform::prefersReducedMotion(appearance_);
    const auto scheme = appearance_ ? appearance_->colorScheme() : std::nullopt;
    // Each value is stored before its signal goes out, so a handler that reads it back sees the
    // new one. This signal comes first, while dark_ still holds the previous choice.
    if (scheme != desktopScheme_) {
        desktopScheme_ = scheme;
        emit desktopSchemeChanged();
    }
    if (dark != dark_) {
        dark_ = dark;
        emit appearanceChanged();
    }
    if (reduce != reduceMotion_) {
        reduceMotion_ = reduce;
        emit motionChanged();
    }
}

QColor Theme::windowSurface() const {
    return resolved(Color::windowSurface, dark_);
}
QColor Theme::cardSurface() const {
    return resolved(Color::cardSurface, dark_);
}
QColor Theme::cardBorder() const {
    return resolved(Color::cardBorder, dark_);
}
QColor Theme::primary() const {
    return resolved(Color::primary, dark_);
}
QColor Theme::secondary() const {
    return resolved(Color::secondary, dark_);
}
QColor Theme::tertiary() const {
    return resolved(Color::tertiary, dark_);
}
QColor Theme::quaternary() const {
    return resolved(Color::quaternary, dark_);
}
QColor Theme::good() const {
    return resolved(Levels::good, dark_);
}
QColor Theme::warning() const {
    return resolved(Levels::warning, dark_);
}
QColor Theme::danger() const {
    return resolved(Levels::danger, dark_);
}

QVariantMap Theme::colors() const {
    QVariantMap map;
    // The names are the keys QML looks up, so renaming one here breaks its readers at run time,
    // not at compile time.
    auto put = [&](const char* name, const AdaptiveColor& color) {
        map.insert(QString::fromLatin1(name), resolved(color, dark_));
    };
    put("windowSurface", Color::windowSurface);
    put("cardSurface", Color::cardSurface);
    put("cardBorder", Color::cardBorder);
    put("primary", Color::primary);
    put("secondary", Color::secondary);
    put("tertiary", Color::tertiary);
    put("quaternary", Color::quaternary);
    put("good", Levels::good);
    put("warning", Levels::warning);
    put("danger", Levels::danger);
    put("uploadColor", Palette::uploadColor);
    put("switchOn", Palette::switchOn);
    put("switchOff", Palette::switchOff);
    put("stripFill", Palette::stripFill);
    put("stripOutline", Palette::stripOutline);
    put("flag", Palette::flag);
    put("topAppsPeek", Palette::topAppsPeek);
    put("privacy", Palette::privacy);
    put("logoTile", Palette::logoTile);
    put("logoStroke", Palette::logoStroke);
    for (auto tone : {Metric::Tone::good, Metric::Tone::warning, Metric::Tone::neutral}) {
        // Any tone other than good and warning gets the name neutral, so a tone added to the loop
        // needs its own name here or it overwrites the neutral entries.
        const char* name = tone == Metric::Tone::good ? "good" : tone == Metric::Tone::warning ? "warning" : "neutral";
        PillColors pill = pillColors(tone);
        map.insert(QStringLiteral("pill.%1.foreground").arg(QLatin1String(name)), resolved(pill.foreground, dark_));
        map.insert(QStringLiteral("pill.%1.background").arg(QLatin1String(name)), resolved(pill.background, dark_));
    }
    for (auto kind : Metric::allCases) {
        Metric metric(kind);
        // The raw value's length is passed along, so the text need not end in a null character.
        map.insert(QStringLiteral("metric.") + QString::fromUtf8(metric.rawValue().data(), metric.rawValue().size()),
                   resolved(metric.color(), dark_));
    }
    for (auto kind : Section::allCases) {
        Section section(kind);
        map.insert(QStringLiteral("section.") + QString::fromUtf8(section.rawValue().data(), section.rawValue().size()),
                   resolved(section.color(), dark_));
    }
    return map;
}

QVariantMap Theme::curves() const {
    return {
        {QStringLiteral("micro"), curveForQml(Motion::micro(), reduceMotion_)},
        {QStringLiteral("navigation"), curveForQml(Motion::navigation(), reduceMotion_)},
        {QStringLiteral("notch"), curveForQml(Motion::notch(), reduceMotion_)},
        {QStringLiteral("selection"), curveForQml(Motion::selection(), reduceMotion_)},
        {QStringLiteral("toggle"), curveForQml(Motion::toggle(), reduceMotion_)},
        {QStringLiteral("press"), curveForQml(Motion::press(), reduceMotion_)},
        {QStringLiteral("meter"), curveForQml(Motion::meter(), reduceMotion_)},
    };
}

// The duration depends on the distance, so this curve cannot sit in the fixed map of curves() and
// is worked out per call.
QVariantMap Theme::meterCurve(double pixels) const {
    return curveForQml(Motion::meterOver(pixels), reduceMotion_);
}

} // namespace tavrix::app
