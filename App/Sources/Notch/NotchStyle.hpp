#pragma once

#include "Vocabulary/Motion.hpp"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The look of the notch, the same in light and dark: the opened panel's card colour, the empty part of
/// bars and sliders, muted text, and its springs. Everything inside the notch draws dark, on black.
class NotchStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor card READ card CONSTANT)
    Q_PROPERTY(QColor track READ track CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    /// A placeholder icon's tile and symbol (a tool without an icon), as the dark appearance draws them.
    Q_PROPERTY(QColor tile READ tile CONSTANT)
    Q_PROPERTY(QColor tileSymbol READ tileSymbol CONSTANT)
    /// The level colours as the dark appearance draws them.
    Q_PROPERTY(QColor good READ good CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    /// {duration (ms), curve}: page and figure changes, hovers of the panel's buttons.
    Q_PROPERTY(QVariantMap spring READ spring CONSTANT)
    /// {duration (ms), curve}: a big figure's hover.
    Q_PROPERTY(QVariantMap hover READ hover CONSTANT)
    /// {duration (ms), curve}: a button's press.
    Q_PROPERTY(QVariantMap press READ press CONSTANT)

public:
    using QObject::QObject;

    static QColor card() { return QColor(28, 28, 30); }
    static QColor track() { return QColor(44, 44, 46); }
    static QColor muted() { return QColor(152, 152, 157); }
    static QColor tile();
    static QColor tileSymbol();
    static QColor good();
    static QColor warning();
    static QColor danger();
    /// Spring 0.38 s, damping fraction 0.82.
    static const Curve& springCurve();
    /// Spring 0.25 s, damping fraction 0.7.
    static const Curve& hoverCurve();
    /// Spring 0.15 s, damping fraction 0.85.
    static const Curve& pressCurve();

    QVariantMap spring() const;
    QVariantMap hover() const;
    QVariantMap press() const;
};

} // namespace tavrix::app
