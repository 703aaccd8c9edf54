/*
 * Builds what the Overview page binds to from two independent sources. Stored settings decide the
 * layout, the details switch and the tile order, through `readSettings`; the monitor's snapshots
 * decide tile texts, peek rows and graph series, through `refresh`. Opening or closing a peek
 * rebuilds the tiles alone. Settings and tiles are announced only when they differ from the last
 * result, while each refresh raises the revision.
 */
#include "Main/OverviewModel.hpp"

#include "Main/OverviewList.hpp"
#include "Main/PageSelection.hpp"
#include "Main/TopAppsPeek.hpp"
#include "Model/MacInfo.hpp"
#include "Monitor.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/OverviewCards.hpp"

#include <algorithm>

namespace tavrix::app {

namespace {

// The tiles shown when there is no settings store, in this order. `refreshTiles` also walks this
// list, so a tile the settings hide still gets its texts computed.
constexpr Section::Kind kTiles[] = {Section::cpu,   Section::memory, Section::gpu,
                                    Section::power, Section::disk,   Section::network};

// A missing bundle path or symbol becomes an empty string, so the map has the same four keys for
// any app.
QVariantMap appMap(const AppUsage& app) {
    auto symbol = appIconSymbol(app);
    return {{QStringLiteral("id"), qt(app.id())},
            {QStringLiteral("name"), qt(app.name)},
            {QStringLiteral("bundlePath"), app.bundlePath ? qt(*app.bundlePath) : QString()},
            {QStringLiteral("iconSymbol"), symbol ? qt(*symbol) : QString()}};
}

} // namespace

// The shared store is read once, here: a store set after the model was made is not picked up.
OverviewModel::OverviewModel(QObject* parent) : OverviewModel(PageSelection::sharedStore(), parent) {}

OverviewModel::OverviewModel(SettingsStore* settings, QObject* parent) : QObject(parent) {
    attach(settings);
}

// Reads the settings before the null check, because a model without a store still needs the six
// default tiles.
void OverviewModel::attach(SettingsStore* settings) {
    settings_ = settings;
    readSettings();
    if (!settings_) return;
    std::vector<std::string> keys{"overviewLayout", "cardDetails", "overviewCardOrder"};
    for (Section::Kind kind : kTiles)
        keys.push_back("overviewCard." + std::string(Section(kind).rawValue()));
    for (const std::string& key : keys) {
        // The new value is ignored, since `readSettings` reads everything again. The queued call
        // moves that work to this object's thread whichever thread changed the setting, and Qt
        // drops it if the model is destroyed first.
        watches_.push_back(settings_->observe(key, [this](const std::optional<SettingsStore::Value>&) {
            QMetaObject::invokeMethod(
                this, [this] { readSettings(); }, Qt::QueuedConnection);
        }));
    }
}

void OverviewModel::readSettings() {
    bool list = settings_ && storedList(settings_->value("overviewLayout"));
    bool details = !settings_ || storedOn(settings_->value("cardDetails"));
    QStringList cards;
    if (settings_) {
        for (Section section : OverviewCards::visible(*settings_)) {
            QString name = qt(section.rawValue());
            if (!cards.contains(name)) cards.append(name); // a page named twice still has one tile
        }
    } else {
        for (Section::Kind kind : kTiles)
            cards.append(qt(Section(kind).rawValue()));
    }
    if (list == list_ && details == cardDetails_ && cards == cards_) return;
    list_ = list;
    cardDetails_ = details;
    cards_ = cards;
    emit settingsChanged();
}

// The old monitor is disconnected first, or its snapshots would go on triggering `refresh`. The
// final refresh also runs for a null monitor, which empties the tiles and the series.
void OverviewModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    if (monitor_) disconnect(monitor_, nullptr, this, nullptr);
    monitor_ = monitor;
    if (monitor_) connect(monitor_, &Monitor::snapshotChanged, this, &OverviewModel::refresh);
    emit monitorChanged();
    refresh();
}

QString OverviewModel::summary() const {
    return qt(MacInfo::summary());
}

void OverviewModel::refresh() {
    const LiveSnapshot* snapshot = monitor_ ? monitor_->snapshot() : nullptr;
    if (hasSnapshot_ != (snapshot != nullptr)) {
        hasSnapshot_ = snapshot != nullptr;
        emit hasSnapshotChanged();
    }
    refreshTiles();
    series_ = snapshot ? monitor_->seriesByMetric() : QVariantMap();
    ++revision_;
    emit changed();
}

void OverviewModel::refreshTiles() {
    const LiveSnapshot* snapshot = monitor_ ? monitor_->snapshot() : nullptr;
    QVariantMap tiles;
    if (snapshot) {
        DisplayUnits units = ViewContext::units();
        for (Section::Kind kind : kTiles) {
            Section section(kind);
            const QString name = qt(section.rawValue());
            // Unchecked, so a kind added to `kTiles` must have a metric.
            Metric metric = *section.metric();
            QVariant peek;
            // `closedPeek_` and `peek_` never name the same tile. With "cpu" open, toggling "gpu"
            // makes "cpu" the closed one, which copies its old rows out of `tiles_`, and "gpu" the
            // open one, which gets fresh rows.
            if (name == closedPeek_) {
                // The panel just closed fades out with the rows it showed.
                peek = tiles_.value(name).toMap().value(QStringLiteral("peek"));
            } else if (name == peek_) {
                if (auto panel = TopAppsPeek::make(metric, *snapshot, units)) {
                    QVariantList rows;
                    for (const auto& row : panel->rows)
                        rows.append(QVariantMap{{QStringLiteral("app"), appMap(row.app)},
                                                {QStringLiteral("name"), qt(row.app.name)},
                                                {QStringLiteral("value"), qt(row.value)},
                                                {QStringLiteral("share"), row.share}});
                    peek = QVariantMap{{QStringLiteral("title"), qt(panel->title())}, {QStringLiteral("rows"), rows}};
                }
            }
            tiles.insert(name, QVariantMap{{QStringLiteral("top"), qt(OverviewList::top(metric, *snapshot, units))},
                                           {QStringLiteral("peek"), peek}});
        }
    }
    if (tiles == tiles_) return;
    tiles_ = std::move(tiles);
    ++tilesRevision_;
    emit tilesChanged();
}

QVariant OverviewModel::tile(const QString& section, int) const {
    return tiles_.value(section);
}

QVariant OverviewModel::seriesOf(const QString& metric, int) const {
    return series_.value(metric);
}

// `closedPeek_` must take the old value before `peek_` changes, and the tiles are rebuilt before
// `peekChanged`, so the rows are there when a view learns which panel is open.
void OverviewModel::togglePeek(const QString& section) {
    QString next = toggled(peek_, section);
    if (next == peek_) return;
    closedPeek_ = peek_;
    peek_ = next;
    refreshTiles();
    emit peekChanged();
}

void OverviewModel::closePeek() {
    if (peek_.isEmpty()) return;
    closedPeek_ = peek_;
    peek_.clear();
    refreshTiles();
    emit peekChanged();
}

// Looks the id up in the latest snapshot, so a row whose app has gone since it was drawn does
// nothing.
void OverviewModel::quit(const QString& appId) {
    const LiveSnapshot* snapshot = monitor_ ? monitor_->snapshot() : nullptr;
    if (!snapshot) return;
    for (const AppUsage& app : snapshot->apps) {
        if (qt(app.id()) != appId) continue;
        monitor_->quitWithToast(app); // an app without a bundle path is left alone
        return;
    }
}

QString OverviewModel::toggled(const QString& peek, const QString& section) {
    return peek == section ? QString() : section;
}

bool OverviewModel::storedList(const std::optional<SettingsStore::Value>& value) {
    return value && value->is_string() && value->get<std::string>() == "list";
}

bool OverviewModel::storedOn(const std::optional<SettingsStore::Value>& value) {
    return !value || !value->is_boolean() || value->get<bool>();
}

} // namespace tavrix::app
