#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

class Monitor;

/// The picture of one metric's menu-bar item as the tray draws it, from the monitor's menu-bar copy (else
/// its latest sample), in one colour; before the first sample, the metric's title. With no metric, the
/// product mark's menu-bar picture.
class MenuBarItemPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY changed)
    Q_PROPERTY(QString metric READ metric WRITE setMetric NOTIFY changed)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(bool labels READ labels WRITE setLabels NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit MenuBarItemPicture(QQuickItem* parent = nullptr);

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);
    QString metric() const { return metric_; }
    void setMetric(const QString& metric);
    QString mode() const { return mode_; }
    void setMode(const QString& mode);
    bool labels() const { return labels_; }
    void setLabels(bool labels);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void refresh();
    QImage picture() const;

    QPointer<Monitor> monitor_;
    QString metric_;
    QString mode_ = QStringLiteral("value");
    bool labels_ = true;
    QColor color_ = Qt::white;
    QImage image_;
};

} // namespace tavrix::app
