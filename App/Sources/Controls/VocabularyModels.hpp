#pragma once

#include "SnapshotHandle.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

struct Stat;

/// A stat as QML reads it: {label, value, wide, symbol, tint ({light, dark}) or null}.
QVariantMap statForQml(const Stat& stat);

/// One metric's vocabulary and its figures in the current snapshot.
class MetricModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString metric READ metric WRITE setMetric NOTIFY changed)
    Q_PROPERTY(tavrix::app::SnapshotHandle* snapshot READ snapshot WRITE setSnapshot NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QVariantMap color READ color NOTIFY changed)
    // The figures notify apart from the vocabulary, and each group only when it changed: a turn moves a few
    // figures, and the bindings of the rest stay as they are.
    Q_PROPERTY(QString value READ value NOTIFY figuresChanged)
    Q_PROPERTY(QString unit READ unit NOTIFY figuresChanged)
    Q_PROPERTY(QString note READ note NOTIFY figuresChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY figuresChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY figuresChanged)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY figuresChanged)
    Q_PROPERTY(QVariantList stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(QVariantList overviewStats READ overviewStats NOTIFY overviewStatsChanged)

public:
    using QObject::QObject;

    QString metric() const { return metric_; }
    void setMetric(const QString& metric);
    SnapshotHandle* snapshot() const { return snapshot_; }
    void setSnapshot(SnapshotHandle* snapshot);

    QString title() const { return title_; }
    QString symbol() const { return symbol_; }
    QVariantMap color() const { return color_; }
    QString value() const { return value_; }
    QString unit() const { return unit_; }
    QString note() const { return note_; }
    bool hasStatus() const { return hasStatus_; }
    QString statusText() const { return statusText_; }
    QString statusTone() const { return statusTone_; }
    QVariantList stats() const;
    QVariantList overviewStats() const;

    /// Computes every figure again (after a new snapshot or a settings change).
    Q_INVOKABLE void refresh() { update(false); }

signals:
    void changed();
    void figuresChanged();
    void statsChanged();
    void overviewStatsChanged();

private:
    /// A page shows the stats, a card the overview stats, and most views neither: each list is built at a turn
    /// only while something listens for it, and otherwise when it is read.
    struct StatList {
        QVariantList list;
        bool stale = false;
    };

    void update(bool moved);
    QVariantList statsNow(bool overview) const;
    /// Brings `stats` up to date; true when a listener should hear that it changed.
    bool renew(StatList& stats, bool overview, void (MetricModel::*changedSignal)());

    QString metric_;
    QPointer<SnapshotHandle> snapshot_;
    QString title_, symbol_, value_, unit_, note_, statusText_, statusTone_;
    QVariantMap color_;
    bool hasStatus_ = false;
    mutable StatList stats_, overviewStats_;
};

/// One page's vocabulary and its sidebar figure.
class SectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY changed)
    Q_PROPERTY(tavrix::app::SnapshotHandle* snapshot READ snapshot WRITE setSnapshot NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QVariantMap color READ color NOTIFY changed)
    Q_PROPERTY(QString metric READ metric NOTIFY changed)
    Q_PROPERTY(QString sidebarValue READ sidebarValue NOTIFY sidebarValueChanged)
    /// Every page's raw value, in order.
    Q_PROPERTY(QStringList allSections READ allSections CONSTANT)

public:
    using QObject::QObject;

    QString section() const { return section_; }
    void setSection(const QString& section);
    SnapshotHandle* snapshot() const { return snapshot_; }
    void setSnapshot(SnapshotHandle* snapshot);

    QString title() const { return title_; }
    QString symbol() const { return symbol_; }
    QVariantMap color() const { return color_; }
    QString metric() const { return metric_; }
    QString sidebarValue() const { return sidebarValue_; }
    QStringList allSections() const;

    Q_INVOKABLE void refresh() { update(false); }

signals:
    void changed();
    void sidebarValueChanged();

private:
    void update(bool moved);

    QString section_;
    QPointer<SnapshotHandle> snapshot_;
    QString title_, symbol_, metric_, sidebarValue_;
    QVariantMap color_;
};

/// The per-app figures of one column set: the columns and one row per app, ranked by the first column.
/// Sets: "overview", "network" (the Network page, over the network apps), "page.<section>" and
/// "dropdown.<section>".
class AppColumnsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString set READ set WRITE setSet NOTIFY changed)
    Q_PROPERTY(tavrix::app::SnapshotHandle* snapshot READ snapshot WRITE setSnapshot NOTIFY changed)
    /// [{id, title, width}]
    Q_PROPERTY(QVariantList columns READ columns NOTIFY changed)
    /// [{id, name, bundlePath, iconSymbol, cells: [text…]}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    using QObject::QObject;

    QString set() const { return set_; }
    void setSet(const QString& set);
    SnapshotHandle* snapshot() const { return snapshot_; }
    void setSnapshot(SnapshotHandle* snapshot);
    QVariantList columns() const { return columns_; }
    QVariantList rows() const { return rows_; }

    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    QString set_;
    QPointer<SnapshotHandle> snapshot_;
    QVariantList columns_, rows_;
};

} // namespace tavrix::app
