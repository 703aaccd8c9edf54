#pragma once

#include "Notch/NotchStat.hpp"
#include "SnapshotHandle.hpp"
#include "Vocabulary/Palette.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// What one big figure of the opened notch shows: the title line, the value and unit, the bolt, and the
/// bar's fill, colour and charging sweep.
struct StatFigureLook {
    std::string title;     ///< the figure's title alone
    std::string titleLine; ///< the title with " · Charging" or " · Plugged in"
    Figure value;
    bool charging = false;
    bool pluggedIn = false;
    bool powered = false; ///< the bolt shows and the bar carries the sweep
    double barFraction = 0;
    AdaptiveColor barColor;
    std::string accessibility;

    bool operator==(const StatFigureLook&) const = default;

    static StatFigureLook make(NotchStat stat, const LiveSnapshot& snapshot, DisplayUnits units);
    /// How full the figure's bar is, 0…1: the download rate against 5 MB/s for download, empty for a missing
    /// figure.
    static double barFill(NotchStat stat, const LiveSnapshot& snapshot);
};

/// One big figure for QML: bind `stat` and `snapshot`, read the look.
class StatFigureModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString stat READ stat WRITE setStat NOTIFY changed)
    Q_PROPERTY(tavrix::app::SnapshotHandle* snapshot READ snapshot WRITE setSnapshot NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QString unit READ unit NOTIFY changed)
    Q_PROPERTY(bool powered READ powered NOTIFY changed)
    Q_PROPERTY(double barFraction READ barFraction NOTIFY changed)
    Q_PROPERTY(QVariantMap barColor READ barColor NOTIFY changed)
    Q_PROPERTY(QString accessibility READ accessibility NOTIFY changed)

public:
    using QObject::QObject;

    QString stat() const { return stat_; }
    void setStat(const QString& stat);
    SnapshotHandle* snapshot() const { return snapshot_; }
    void setSnapshot(SnapshotHandle* snapshot);

    QString title() const;
    QString titleLine() const;
    QString value() const;
    QString unit() const;
    bool powered() const { return look_.powered; }
    double barFraction() const { return look_.barFraction; }
    QVariantMap barColor() const;
    QString accessibility() const;

    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    QString stat_ = QStringLiteral("cpu");
    QPointer<SnapshotHandle> snapshot_;
    QMetaObject::Connection connection_;
    StatFigureLook look_;
};

} // namespace tavrix::app
