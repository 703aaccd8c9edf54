#pragma once

#include "Notch/LevelMeter.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

class Monitor;

/// The now-playing wing's bars for QML: the view's timer calls `tick` every 1/6 s with the level.
class LevelBarsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* monitor READ monitorObject WRITE setMonitorObject NOTIFY monitorChanged)
    Q_PROPERTY(QVariantList heights READ heights NOTIFY ticked)
    /// Milliseconds the last change animates over.
    Q_PROPERTY(int duration READ duration NOTIFY ticked)

public:
    explicit LevelBarsModel(QObject* parent = nullptr);

    QObject* monitorObject() const;
    void setMonitorObject(QObject* monitor);
    QVariantList heights() const;
    int duration() const { return duration_; }

    Q_INVOKABLE void tick(double level, bool moving);

signals:
    void monitorChanged();
    void ticked();

private:
    QPointer<Monitor> monitor_;
    LevelMeter meter_;
    int duration_ = 167;
};

} // namespace tavrix::app
