#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The symbol table as QML reads it. An unknown name draws the fallback glyph and logs a warning, so that
/// a view test that fails on warnings catches it.
class SymbolTable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbols)
    QML_SINGLETON

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    using QObject::QObject;

    QString fontFamily() const;
    /// {svg: Boolean, source: the ligature text or the picture's URL}.
    Q_INVOKABLE QVariantMap glyph(const QString& name) const;
};

} // namespace tavrix::app
