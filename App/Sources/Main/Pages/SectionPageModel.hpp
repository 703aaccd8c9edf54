#pragma once

#include "Monitor.hpp"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// What a metric page shows beyond the shared vocabulary: its graph series and scale text, its two detail
/// cards, its diagnosis and the title and column set of its app table. Recomputed after each snapshot
/// the app model publishes; each value is announced only when it changed, so the page rebinds no more than
/// what moved.
class SectionPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY sectionChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(QString scale READ scale NOTIFY scaleChanged)
    /// The page's graph (the download on the Network page): x seconds since 1970, y a fraction 0…1.
    Q_PROPERTY(QList<QPointF> series READ series NOTIFY seriesChanged)
    /// The Network page's upload line on the same scale.
    Q_PROPERTY(QList<QPointF> upload READ upload NOTIFY uploadChanged)
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY batteryChanged)
    Q_PROPERTY(QString batteryStatus READ batteryStatus NOTIFY batteryChanged)
    /// [{title, note, spacing, blocks: [{kind, …}]}]; kinds: split, meter, info, text, figure, level, cores.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY insightChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY insightChanged)
    Q_PROPERTY(QString appsTitle READ appsTitle NOTIFY sectionChanged)
    /// The column set of the app table ("page.cpu" …, "network").
    Q_PROPERTY(QString columnSet READ columnSet NOTIFY sectionChanged)
    /// Whether the table tells the open and background apps (every page but Network).
    Q_PROPERTY(bool showsAppCount READ showsAppCount NOTIFY sectionChanged)

public:
    using QObject::QObject;

    QString section() const { return section_; }
    void setSection(const QString& section);
    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);

    bool valid() const { return valid_; }
    QString scale() const { return scale_; }
    QList<QPointF> series() const { return series_; }
    QList<QPointF> upload() const { return upload_; }
    bool hasBattery() const { return hasBattery_; }
    QString batteryStatus() const { return batteryStatus_; }
    QVariantList cards() const { return cards_; }
    QString headline() const { return headline_; }
    QString detail() const { return detail_; }
    QString appsTitle() const;
    QString columnSet() const;
    bool showsAppCount() const;

    /// Asks the app model to quit the app with this id (from the page's table, once the user confirmed);
    /// the toast follows only when a running instance was found.
    Q_INVOKABLE void quit(const QString& appId);

    /// Geometry of the cards' painted parts, for QML.
    Q_INVOKABLE QList<qreal> splitWidths(const QList<qreal>& values, qreal width) const;
    Q_INVOKABLE QList<qreal> coreWidths(qreal width, int performance, int efficiency) const;
    Q_INVOKABLE qreal coreFill(qreal load) const;

    /// Computes everything again from the app model's latest state.
    Q_INVOKABLE void refresh();

signals:
    void sectionChanged();
    void validChanged();
    void scaleChanged();
    void batteryChanged();
    void cardsChanged();
    void insightChanged();
    void seriesChanged();
    void uploadChanged();

private:
    QString section_;
    QPointer<Monitor> monitor_;
    QMetaObject::Connection snapshotConnection_;
    bool valid_ = false;
    QString scale_;
    QList<QPointF> series_, upload_;
    bool hasBattery_ = false;
    QString batteryStatus_;
    QVariantList cards_;
    QString headline_, detail_;
};

} // namespace tavrix::app
