#pragma once

#include "Notch/NotchStat.hpp"
#include "Vocabulary/Palette.hpp"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

class Monitor;

/// What one side beside the notch shows for its stored value: the mark, a ring (or the download graph)
/// with its short label, or a number text.
struct NotchWingLook {
    enum class Kind { none, icon, ring, graph, number };
    Kind kind = Kind::none;
    double ringFill = 0.02; ///< the arc's share of the circle, 0.02…1
    AdaptiveColor color;
    bool glowing = false;
    std::string label;   ///< "CPU", "MEM", …
    std::string tooltip; ///< "Disk 120 GB free"
    std::string number;  ///< "42%", "54°C", "120 GB"
    bool markBeforeNumber = false;

    bool operator==(const NotchWingLook&) const = default;

    /// `stored`: "icon", a figure's raw value or anything else; `snapshot` may be absent.
    static NotchWingLook make(std::string_view stored, const LiveSnapshot* snapshot, bool gauges, bool leading,
                              DisplayUnits units);
    /// The steps of a ring's arc: about one point each along the 13-point ring.
    static constexpr double ringSteps = 32;
    /// The arc of a ring for a fraction, to the nearest step: above 1 full, 0.02 at least; not a number counts
    /// as 0.
    static double ringFillFor(double fraction);
    /// The number style's text: "42%", "54°F", "120 GB", "12 KB/s".
    static std::string numberText(const Figure& figure);
    static std::string_view shortLabel(NotchStat stat);
    static std::string_view tooltipTitle(NotchStat stat);
};

/// One side beside the notch for QML: bind `stored`, `monitor`, `gauges`, `leading`; read the look. It
/// follows the menu bar's copy of the snapshot (the live one until a first copy exists).
class NotchSideModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString stored READ stored WRITE setStored NOTIFY inputsChanged)
    Q_PROPERTY(QObject* monitor READ monitorObject WRITE setMonitorObject NOTIFY inputsChanged)
    Q_PROPERTY(bool gauges READ gauges WRITE setGauges NOTIFY inputsChanged)
    Q_PROPERTY(bool leading READ leading WRITE setLeading NOTIFY inputsChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(double ringFill READ ringFill NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(bool glowing READ glowing NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QString number READ number NOTIFY changed)
    Q_PROPERTY(bool markBeforeNumber READ markBeforeNumber NOTIFY changed)
    Q_PROPERTY(QList<QPointF> points READ points NOTIFY changed)

public:
    using QObject::QObject;

    QString stored() const { return stored_; }
    void setStored(const QString& v);
    QObject* monitorObject() const;
    void setMonitorObject(QObject* monitor);
    bool gauges() const { return gauges_; }
    void setGauges(bool v);
    bool leading() const { return leading_; }
    void setLeading(bool v);

    QString kind() const;
    double ringFill() const { return look_.ringFill; }
    QColor color() const;
    bool glowing() const { return look_.glowing; }
    QString label() const;
    QString tooltip() const;
    QString number() const;
    bool markBeforeNumber() const { return look_.markBeforeNumber; }
    QList<QPointF> points() const { return points_; }

    Q_INVOKABLE void refresh();

signals:
    void inputsChanged();
    void changed();

private:
    QString stored_ = QStringLiteral("none");
    QPointer<Monitor> monitor_;
    QMetaObject::Connection snapshotConnection_, menuBarConnection_;
    bool gauges_ = true;
    bool leading_ = true;
    NotchWingLook look_;
    QList<QPointF> points_;
};

} // namespace tavrix::app
