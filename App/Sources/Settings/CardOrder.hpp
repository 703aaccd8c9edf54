#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The card-order editor's steps for QML: the rows it lists, where a drag puts a row, the accessibility
/// moves, and each page's title and symbol.
class CardOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The row a drag of `dy` points from `startIndex` lands on: one row per 40 points, halves away from
    /// zero, kept inside the list.
    static int dragTarget(int startIndex, double dy, int count);

    /// The editor's rows for a stored order: each metric page once, the first place kept.
    Q_INVOKABLE QStringList editorOrder(const QVariant& stored) const;
    /// `working` with `page` moved to where a drag of `dy` from `startIndex` puts it.
    Q_INVOKABLE QStringList dragged(const QStringList& working, const QString& page, int startIndex, double dy) const;
    /// `rows` with `page` swapped with its neighbour `step` places away; empty when that is outside.
    Q_INVOKABLE QStringList moved(const QStringList& rows, const QString& page, int step) const;
    Q_INVOKABLE QString titleOf(const QString& page) const;
    Q_INVOKABLE QString symbolOf(const QString& page) const;
    Q_INVOKABLE QString metricOf(const QString& page) const;
};

} // namespace tavrix::app
