#pragma once

#include "Monitor.hpp"
#include "SnapshotHandle.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Vocabulary/Section.hpp"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavrix::app {

/// The Overview page's state and texts: the layout and tiles the settings choose, the open peek, the top
/// texts of the list rows, the peek panels' rows and the graph series. Recomputed at each snapshot.
class OverviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY hasSnapshotChanged)
    /// "list" or "cards".
    Q_PROPERTY(QString layout READ layout NOTIFY settingsChanged)
    Q_PROPERTY(bool cardDetails READ cardDetails NOTIFY settingsChanged)
    /// The tiles: raw values of the metric pages in the order and selection of the settings.
    Q_PROPERTY(QStringList cards READ cards NOTIFY settingsChanged)
    /// The tile whose panel is open; empty when none.
    Q_PROPERTY(QString peek READ peek NOTIFY peekChanged)
    /// The machine's one-line summary for the title row.
    Q_PROPERTY(QString summary READ summary CONSTANT)
    /// Per tile (section raw value): {top, peek: {title, rows: [{app, name, value, share}]} or null}. Only the
    /// open peek's tile carries its panel's rows (the others' peek is null): a closed panel costs nothing a turn.
    Q_PROPERTY(QVariantMap tiles READ tiles NOTIFY tilesChanged)
    /// Counts the changes of `tiles`; a binding that passes it to `tile` is renewed only when a tile changed.
    Q_PROPERTY(int tilesRevision READ tilesRevision NOTIFY tilesChanged)
    /// Graph series by metric raw value, plus "upload": points of (seconds since 1970, fraction).
    Q_PROPERTY(QVariantMap series READ series NOTIFY changed)
    /// Counts the recomputations; a binding that passes it to `seriesOf` is renewed with each one.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit OverviewModel(QObject* parent = nullptr);
    /// A model over explicit settings (tests); the QML-made one uses the application's.
    explicit OverviewModel(SettingsStore* settings, QObject* parent = nullptr);

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);

    bool hasSnapshot() const { return hasSnapshot_; }
    QString layout() const { return list_ ? QStringLiteral("list") : QStringLiteral("cards"); }
    bool cardDetails() const { return cardDetails_; }
    QStringList cards() const { return cards_; }
    QString peek() const { return peek_; }
    QString summary() const;
    QVariantMap tiles() const { return tiles_; }
    QVariantMap series() const { return series_; }
    int revision() const { return revision_; }
    int tilesRevision() const { return tilesRevision_; }
    /// One tile's entry of `tiles`, and one metric's series: a view reads just its own rather than every
    /// tile's each turn. `revision` only ties the calling binding to `tilesRevision` or `revision`.
    Q_INVOKABLE QVariant tile(const QString& section, int revision = 0) const;
    Q_INVOKABLE QVariant seriesOf(const QString& metric, int revision = 0) const;

    /// Opens the tile's panel, closes it when it is open already, moves it from another tile.
    Q_INVOKABLE void togglePeek(const QString& section);
    /// A click on empty page area, or leaving the page: no panel.
    Q_INVOKABLE void closePeek();
    /// Quits the app of the table's row (by app id) and, when one was asked to end, shows the toast.
    Q_INVOKABLE void quit(const QString& appId);

    /// The peek after a toggle on `section`.
    static QString toggled(const QString& peek, const QString& section);
    /// "overviewLayout": the list only for exactly "list".
    static bool storedList(const std::optional<SettingsStore::Value>& value);
    /// A Boolean setting whose default is on: another type reads on.
    static bool storedOn(const std::optional<SettingsStore::Value>& value);

    /// Recomputes from the monitor's latest snapshot and series.
    void refresh();

signals:
    void monitorChanged();
    void changed();
    void hasSnapshotChanged();
    void tilesChanged();
    void settingsChanged();
    void peekChanged();

private:
    void readSettings();
    void attach(SettingsStore* settings);
    /// Recomputes the tiles from the latest snapshot; `tilesChanged` only when one of them changed.
    void refreshTiles();

    SettingsStore* settings_ = nullptr;
    QPointer<Monitor> monitor_;
    bool hasSnapshot_ = false;
    bool list_ = false;
    bool cardDetails_ = true;
    QStringList cards_;
    QString peek_;
    /// The tile whose panel closed last: it keeps the rows it had while it fades out.
    QString closedPeek_;
    QVariantMap tiles_;
    QVariantMap series_;
    int revision_ = 0;
    int tilesRevision_ = 0;
    std::vector<SettingsStore::Subscription> watches_;
};

} // namespace tavrix::app
