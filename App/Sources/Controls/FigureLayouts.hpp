#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The layout rules of the shared figures, for the views.
class FigureLayouts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Layouts)
    QML_SINGLETON

public:
    using QObject::QObject;

    /// A stat row's arrangement for `available` points: {oneRow, rows: [[index or -1 for an empty cell]]}.
    Q_INVOKABLE QVariantMap statRow(const QVariantList& stats, double available) const;
    /// The width the stats need side by side.
    Q_INVOKABLE double statRowWidth(const QVariantList& stats) const;
    /// The filled width of a usage bar.
    Q_INVOKABLE double meterFill(double barWidth, double fraction) const;
    /// The colours' names of a status pill's tone: {foreground, background} as keys of Theme.colors.
    Q_INVOKABLE QVariantMap pillColors(const QString& tone) const;
    /// Whether two entries of a view's list hold the same values, field by field (nested entries included): a
    /// slot that keeps its entry when it is the same keeps its bindings from being evaluated again.
    Q_INVOKABLE bool sameEntry(const QVariantMap& a, const QVariantMap& b) const { return a == b; }
    /// Writes a segmented control's `selection` the way a native control writes its value: a binding the
    /// owner placed on it stays, so the owner's later changes still reach the control.
    Q_INVOKABLE void select(QObject* control, const QVariant& value) const;
};

} // namespace tavrix::app
