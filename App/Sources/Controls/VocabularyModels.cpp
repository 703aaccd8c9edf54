/*
 * Feeds QML with the vocabulary and figures of a metric, a section or a set of app columns. Each
 * model follows one snapshot handle, whose changed signal calls refresh(), and computes its values
 * anew from the handle's current snapshot. The metric and section models compare the new values
 * with the stored ones and emit only the signals of the groups that moved; the column model
 * rebuilds its lists and always emits. Display units are read from ViewContext during an update,
 * so a new setting shows after the next refresh().
 */
#include "Controls/VocabularyModels.hpp"

#include "QtColors.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/AppColumn.hpp"
#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Section.hpp"
#include "Vocabulary/Stat.hpp"

#include <QMetaMethod>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tavrix::app {

namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}

QString toneName(Metric::Tone tone) {
    switch (tone) {
    case Metric::Tone::good:
        return QStringLiteral("good");
    case Metric::Tone::warning:
        return QStringLiteral("warning");
    case Metric::Tone::neutral:
        break;
    }
    return QStringLiteral("neutral");
}

QVariantList statsForQml(const std::vector<Stat>& stats) {
    QVariantList list;
    for (const auto& s : stats)
        list.append(statForQml(s));
    return list;
}

/// Follows another snapshot handle; false when it is the one followed already.
template <class Model> bool follow(Model* model, QPointer<SnapshotHandle>& current, SnapshotHandle* next) {
    // Without the disconnect, the former handle would go on refreshing this model. `current` is a
    // QPointer, so it is null once its handle is destroyed, and a null `next` simply stops the
    // following.
    if (current == next) return false;
    if (current) QObject::disconnect(current, nullptr, model, nullptr);
    current = next;
    if (next) QObject::connect(next, &SnapshotHandle::changed, model, &Model::refresh);
    return true;
}

/// Stores `value` in `field`; true when that changed it.
template <class T> bool replace(T& field, T value) {
    // The result tells the callers which signal to emit; an equal value leaves the field
    // untouched, so bindings stay quiet.
    if (field == value) return false;
    field = std::move(value);
    return true;
}

} // namespace

QVariantMap statForQml(const Stat& stat) {
    return {
        {QStringLiteral("label"), qt(stat.label)},
        {QStringLiteral("value"), qt(stat.value)},
        {QStringLiteral("wide"), stat.wide},
        {QStringLiteral("name"), qt(stat.name)},
        {QStringLiteral("figure"), qt(stat.figure)},
        {QStringLiteral("symbol"), qt(stat.symbol())},
        {QStringLiteral("tint"), stat.tint ? QVariant(colorPair(*stat.tint)) : QVariant()},
    };
}

// MetricModel

void MetricModel::setMetric(const QString& metric) {
    if (metric == metric_) return;
    metric_ = metric;
    // `true` forces changed() even if title, symbol and colour come out the same, because the
    // metric property itself notifies through that signal.
    update(true);
}

void MetricModel::setSnapshot(SnapshotHandle* snapshot) {
    if (follow(this, snapshot_, snapshot)) update(true);
}

void MetricModel::update(bool moved) {
    auto metric = Metric::fromRawValue(utf8(metric_));
    // These start empty, so an unknown metric or a missing snapshot clears the old figures instead
    // of leaving them on show.
    QString title, symbol, value, unit, note, statusText, statusTone;
    QVariantMap color;
    bool hasStatus = false;
    if (metric) {
        title = qt(metric->title());
        symbol = qt(metric->symbol());
        color = colorPair(metric->color());
        const LiveSnapshot* s = snapshot_ ? snapshot_->snapshot() : nullptr;
        if (s) {
            Reading reading = metric->reading(*s, ViewContext::units());
            value = qt(reading.value);
            unit = qt(reading.unit);
            note = qt(reading.note);
            if (auto status = metric->status(*s)) {
                hasStatus = true;
                statusText = qt(status->text);
                statusTone = toneName(status->tone);
            }
        }
    }
    // Every field is stored: `|`, not `||`.
    moved |= replace(title_, title) | replace(symbol_, symbol) | replace(color_, color);
    // Collected apart from `moved`: a new snapshot usually changes figures only, and then the
    // title, symbol and colour bindings are not evaluated again.
    const bool figures = replace(value_, value) | replace(unit_, unit) | replace(note_, note) |
                         replace(hasStatus_, hasStatus) | replace(statusText_, statusText) |
                         replace(statusTone_, statusTone);
    const bool statsMoved = renew(stats_, false, &MetricModel::statsChanged);
    const bool overviewMoved = renew(overviewStats_, true, &MetricModel::overviewStatsChanged);
    // Signals come last, when all fields and both lists are stored: a slot that reads several
    // properties sees them from the same snapshot.
    if (moved) emit changed();
    if (figures) emit figuresChanged();
    if (statsMoved) emit statsChanged();
    if (overviewMoved) emit overviewStatsChanged();
}

QVariantList MetricModel::statsNow(bool overview) const {
    auto metric = Metric::fromRawValue(utf8(metric_));
    const LiveSnapshot* s = snapshot_ ? snapshot_->snapshot() : nullptr;
    if (!metric || !s) return {};
    StatContext context = ViewContext::statContext();
    return statsForQml(overview ? metric->overviewStats(*s, context) : metric->stats(*s, context));
}

bool MetricModel::renew(StatList& stats, bool overview, void (MetricModel::*changedSignal)()) {
    // A QML binding that read the list counts as a listener.
    if (!isSignalConnected(QMetaMethod::fromSignal(changedSignal))) {
        // Nobody listens, so the list is not built, only marked; the getter builds it if it is
        // read later.
        stats.stale = true;
        return false;
    }
    QVariantList now = statsNow(overview);
    const bool wasStale = std::exchange(stats.stale, false);
    // A list that was stale is reported as changed even when it equals the stored one: the stored
    // one dates from before the skipped updates, so the comparison says nothing about what
    // happened in between. replace() stands first so that the new list is stored in either case.
    return replace(stats.list, std::move(now)) || wasStale;
}

QVariantList MetricModel::stats() const {
    // Builds the list on the first read after a skipped update and clears the mark, so further
    // reads return the stored list. The field is mutable because this getter is const.
    if (stats_.stale) stats_ = {statsNow(false), false};
    return stats_.list;
}

QVariantList MetricModel::overviewStats() const {
    if (overviewStats_.stale) overviewStats_ = {statsNow(true), false};
    return overviewStats_.list;
}

// SectionModel

void SectionModel::setSection(const QString& section) {
    if (section == section_) return;
    section_ = section;
    update(true);
}

void SectionModel::setSnapshot(SnapshotHandle* snapshot) {
    if (follow(this, snapshot_, snapshot)) update(true);
}

QStringList SectionModel::allSections() const {
    QStringList list;
    for (auto kind : Section::allCases)
        list.append(qt(Section(kind).rawValue()));
    return list;
}

void SectionModel::update(bool moved) {
    auto section = Section::fromRawValue(utf8(section_));
    QString title, symbol, metric, sidebarValue;
    QVariantMap color;
    if (section) {
        title = qt(section->title());
        symbol = qt(section->symbol());
        color = colorPair(section->color());
        if (auto m = section->metric()) metric = qt(m->rawValue());
        // Asked for even without a snapshot: the section gets null pointers and decides itself
        // what to show, whereas MetricModel leaves its figures empty.
        sidebarValue = qt(section->sidebarValue(snapshot_ ? snapshot_->snapshot() : nullptr,
                                                snapshot_ ? snapshot_->bluetooth() : nullptr, ViewContext::units()));
    }
    moved |= replace(title_, title) | replace(symbol_, symbol) | replace(color_, color) | replace(metric_, metric);
    // Kept out of `moved`, so a new sidebar figure does not wake the bindings on title, symbol,
    // colour and metric.
    const bool sidebarMoved = replace(sidebarValue_, sidebarValue);
    if (moved) emit changed();
    if (sidebarMoved) emit sidebarValueChanged();
}

// AppColumnsModel

void AppColumnsModel::setSet(const QString& set) {
    if (set == set_) return;
    set_ = set;
    refresh();
}

void AppColumnsModel::setSnapshot(SnapshotHandle* snapshot) {
    if (follow(this, snapshot_, snapshot)) refresh();
}

void AppColumnsModel::refresh() {
    columns_.clear();
    rows_.clear();
    std::vector<AppColumn> columns;
    bool networkApps = false;
    std::string name = utf8(set_);
    // Looks up the columns of the section named `raw`. An unknown section, or one without an
    // entry, leaves `columns` empty, and so the model ends up with no columns and no rows.
    auto fromSets = [&](const std::map<Section::Kind, std::vector<AppColumn>>& sets, std::string_view raw) {
        if (auto section = Section::fromRawValue(raw)) {
            auto it = sets.find(*section);
            if (it != sets.end()) columns = it->second;
        }
    };
    if (name == "overview") {
        columns = ColumnSets::overview();
    } else if (name == "network") {
        columns = ColumnSets::network();
        // Only this set ranks the snapshot's network apps; the others, "page." and "dropdown."
        // sets included, use its general app list.
        networkApps = true;
    } else if (name.rfind("page.", 0) == 0) {
        // "page." has 5 characters and "dropdown." has 9; the rest is the section's raw value. The
        // view points into `name`, which outlives the call.
        fromSets(SectionPage::columns(), std::string_view(name).substr(5));
    } else if (name.rfind("dropdown.", 0) == 0) {
        fromSets(DropdownPage::columns(), std::string_view(name).substr(9));
    }
    for (const auto& column : columns)
        columns_.append(QVariantMap{{QStringLiteral("id"), qt(column.id)},
                                    {QStringLiteral("title"), qt(column.title)},
                                    {QStringLiteral("width"), column.width}});

    const LiveSnapshot* s = snapshot_ ? snapshot_->snapshot() : nullptr;
    if (s && !columns.empty()) {
        // Sorting pointers leaves the snapshot's own list in its order and copies no app.
        std::vector<const AppUsage*> apps;
        for (const auto& app : networkApps ? s->networkApps : s->apps)
            apps.push_back(&app);
        const AppColumn& first = columns.front();
        // A NaN key would break the ordering; such an app ranks last.
        auto key = [&](const AppUsage* app) {
            double k = first.sortKey(*app);
            return std::isnan(k) ? -std::numeric_limits<double>::infinity() : k;
        };
        // Largest key first. The sort is stable, so apps with equal keys keep the snapshot's order
        // and do not swap places at random.
        std::stable_sort(apps.begin(), apps.end(),
                         [&](const AppUsage* a, const AppUsage* b) { return key(a) > key(b); });
        DisplayUnits units = ViewContext::units();
        for (const AppUsage* app : apps) {
            QStringList cells;
            // One cell per column in the order of `columns_`, so a view can match cell and column
            // by index.
            for (const auto& column : columns)
                cells.append(qt(column.value(*app, units)));
            auto symbol = appIconSymbol(*app);
            rows_.append(QVariantMap{
                {QStringLiteral("id"), qt(app->id())},
                {QStringLiteral("name"), qt(app->name)},
                {QStringLiteral("bundlePath"), app->bundlePath ? qt(*app->bundlePath) : QString()},
                {QStringLiteral("iconSymbol"), symbol ? qt(*symbol) : QString()},
                {QStringLiteral("isTavrix"), isTavrix(*app, utf8(ViewContext::ownBundlePath()))},
                {QStringLiteral("cells"), cells},
            });
        }
    }
    // Emitted on each refresh without a comparison, also when both lists are empty, so views drop
    // the rows of the previous set.
    emit changed();
}

} // namespace tavrix::app
