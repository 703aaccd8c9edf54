#pragma once

#include "SnapshotHandle.hpp"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The storage bar's rules for the views.
class StorageBarFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The start-up volume's used fraction in the snapshot: a number, or null when it has none.
    Q_INVOKABLE QVariant used(tavrix::app::SnapshotHandle* snapshot) const;
    /// The used fraction of a volume with these figures (either may be null): a number or null.
    Q_INVOKABLE QVariant usedOf(const QVariant& available, const QVariant& capacity) const;
    /// The bar's label for a fraction or null.
    Q_INVOKABLE QString label(const QVariant& used) const;
    /// The filled share of the bar for a fraction or null.
    Q_INVOKABLE double fill(const QVariant& used) const;
};

} // namespace tavrix::app
