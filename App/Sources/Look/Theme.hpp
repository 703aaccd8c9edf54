#pragma once

#include "TavrixKit/Platform/Appearance.hpp"
#include "Vocabulary/Motion.hpp"

#include <QColor>

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tavrix::app {

/// The appearance the views draw in: light or dark after the desktop (followed live), reduced motion after
/// the desktop's animation switch, the palette resolved for the current appearance and the animation
/// curves (zero-length under reduced motion). Main thread only.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY motionChanged)

    Q_PROPERTY(QColor windowSurface READ windowSurface NOTIFY appearanceChanged)
    Q_PROPERTY(QColor cardSurface READ cardSurface NOTIFY appearanceChanged)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY appearanceChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor quaternary READ quaternary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor good READ good NOTIFY appearanceChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY appearanceChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY appearanceChanged)
    /// Every fixed colour by name ("switchOn", "stripFill", "metric.cpu", "section.sound", …).
    Q_PROPERTY(QVariantMap colors READ colors NOTIFY appearanceChanged)
    /// The named animation curves: {duration (ms), curve (Bézier spline)} each.
    Q_PROPERTY(QVariantMap curves READ curves NOTIFY motionChanged)

public:
    explicit Theme(platform::Appearance* appearance, QObject* parent = nullptr);
    ~Theme() override;

    /// The instance QML gets; the application (or a test) installs it before the first view loads.
    static void setShared(Theme* theme);
    static Theme* shared();
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool dark() const { return dark_; }
    /// The desktop's own colour scheme, whatever the app forces (none without an answer).
    std::optional<platform::ColorScheme> desktopScheme() const { return desktopScheme_; }
    /// Forces light (false) or dark (true), or follows the desktop again (none).
    void setForcedDark(std::optional<bool> dark);
    bool reduceMotion() const { return reduceMotion_; }

    QColor windowSurface() const;
    QColor cardSurface() const;
    QColor cardBorder() const;
    QColor primary() const;
    QColor secondary() const;
    QColor tertiary() const;
    QColor quaternary() const;
    QColor good() const;
    QColor warning() const;
    QColor danger() const;
    QVariantMap colors() const;
    QVariantMap curves() const;
    /// {duration (ms), curve} of a usage bar's fill moving `pixels` device pixels (zero-length under half a
    /// pixel, or under reduced motion).
    Q_INVOKABLE QVariantMap meterCurve(double pixels) const;

    /// Reads the desktop's settings again (called on the main thread after each reported change).
    Q_INVOKABLE void refresh();

signals:
    void appearanceChanged();
    void desktopSchemeChanged();
    void motionChanged();

private:
    platform::Appearance* appearance_;
    std::optional<bool> forcedDark_;
    bool dark_ = false;
    std::optional<platform::ColorScheme> desktopScheme_;
    bool reduceMotion_ = false;
};

/// A curve as QML animations take it; zero-length when `reduceMotion`.
QVariantMap curveForQml(const Curve& curve, bool reduceMotion);

} // namespace tavrix::app
