/*
 * Models that turn a raw name set from QML plus a live snapshot into ready-to-show texts, colours,
 * stats and table rows. Both inputs lead to the same place: a changed name or snapshot handle, or
 * the handle's own `changed` signal, runs the model's refresh. Refresh empties the published
 * fields, fills in what the name and snapshot allow, and emits `changed` once at the end, so a
 * reader of that signal sees one consistent state. Units and other view settings are read from
 * ViewContext during each refresh.
 */
#include "Shared/VocabularyModels.hpp"

#include "QtColors.hpp"
#include "Shared/AppColumn.hpp"
#include "Shared/Figures.hpp"
#include "Shared/Metric.hpp"
#include "Shared/Section.hpp"
#include "Shared/Stat.hpp"
#include "ViewContext.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrix::app {

namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}

// The neutral case leaves the switch and shares the final return, so a value outside the enum also
// reads as "neutral".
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

// Moves a model from one snapshot handle to another. The old handle is disconnected before it is
// overwritten, or its later signals would go on refreshing the model. The final refresh shows the
// new data at once instead of waiting for the next signal. A handle destroyed in the meantime
// reads as null through the QPointer, so there is nothing to disconnect.
template <class Model> void follow(Model* model, QPointer<SnapshotHandle>& current, SnapshotHandle* next) {
    if (current == next) return;
    if (current) QObject::disconnect(current, nullptr, model, nullptr);
    current = next;
    if (next) QObject::connect(next, &SnapshotHandle::changed, model, &Model::refresh);
    model->refresh();
}

} // namespace

// A stat without a tint still has the "tint" key, holding an invalid QVariant, which QML sees as
// undefined rather than as a colour.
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
    refresh();
}

void MetricModel::setSnapshot(SnapshotHandle* snapshot) {
    follow(this, snapshot_, snapshot);
}

// Works in layers: an unknown name leaves everything empty, a known one gives title, symbol and
// colour, and only a snapshot adds the reading, status and stats. Clearing first keeps the
// previous metric's values from lingering when a layer is absent.
void MetricModel::refresh() {
    auto metric = Metric::fromRawValue(utf8(metric_));
    title_ = symbol_ = value_ = unit_ = note_ = statusText_ = statusTone_ = QString();
    color_.clear();
    hasStatus_ = false;
    stats_.clear();
    overviewStats_.clear();
    if (metric) {
        title_ = qt(metric->title());
        symbol_ = qt(metric->symbol());
        color_ = colorPair(metric->color());
        const LiveSnapshot* s = snapshot_ ? snapshot_->snapshot() : nullptr;
        if (s) {
            StatContext context = ViewContext::statContext();
            Reading reading = metric->reading(*s, context.units);
            value_ = qt(reading.value);
            unit_ = qt(reading.unit);
            note_ = qt(reading.note);
            // A metric may have no status for this snapshot; hasStatus_ then stays false and both
            // status texts stay empty.
            if (auto status = metric->status(*s)) {
                hasStatus_ = true;
                statusText_ = qt(status->text);
                statusTone_ = toneName(status->tone);
            }
            stats_ = statsForQml(metric->stats(*s, context));
            overviewStats_ = statsForQml(metric->overviewStats(*s, context));
        }
    }
    emit changed();
}

// SectionModel

void SectionModel::setSection(const QString& section) {
    if (section == section_) return;
    section_ = section;
    refresh();
}

void SectionModel::setSnapshot(SnapshotHandle* snapshot) {
    follow(this, snapshot_, snapshot);
}

// Raw names in the order of Section::allCases; each is in the form that fromRawValue is given in
// refresh.
QStringList SectionModel::allSections() const {
    QStringList list;
    for (auto kind : Section::allCases)
        list.append(qt(Section(kind).rawValue()));
    return list;
}

void SectionModel::refresh() {
    auto section = Section::fromRawValue(utf8(section_));
    title_ = symbol_ = metric_ = sidebarValue_ = QString();
    color_.clear();
    if (section) {
        title_ = qt(section->title());
        symbol_ = qt(section->symbol());
        color_ = colorPair(section->color());
        if (auto metric = section->metric()) metric_ = qt(metric->rawValue());
        // Called without a snapshot too, with null for both pointers, so sidebarValue has to
        // accept null and decide what to show then.
        sidebarValue_ = qt(section->sidebarValue(snapshot_ ? snapshot_->snapshot() : nullptr,
                                                 snapshot_ ? snapshot_->bluetooth() : nullptr, ViewContext::units()));
    }
    emit changed();
}

// AppColumnsModel

void AppColumnsModel::setSet(const QString& set) {
    if (set == set_) return;
    set_ = set;
    refresh();
}

void AppColumnsModel::setSnapshot(SnapshotHandle* snapshot) {
    follow(this, snapshot_, snapshot);
}

// Finds the column set by name, publishes the columns, then builds one row per app. Columns do not
// depend on the snapshot, so they are there before the first reading; rows need both a snapshot
// and at least one column.
void AppColumnsModel::refresh() {
    columns_.clear();
    rows_.clear();
    std::vector<AppColumn> columns;
    bool networkApps = false;
    std::string name = utf8(set_);
    // Looks up the columns for the section named after the prefix. An unknown section, or one
    // without an entry in the map, leaves `columns` empty, and the model then has neither columns
    // nor rows.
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
        // Only this set lists the snapshot's networkApps; every other name, "page." and
        // "dropdown." ones included, lists its apps.
        networkApps = true;
    } else if (name.rfind("page.", 0) == 0) {
        // rfind with position 0 tests for a prefix, and 5 is the length of "page." just as 9 is
        // that of "dropdown." below. The view points into `name`, which outlives the call.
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
        // Sorting pointers spares copying each app's record. They point into the snapshot, so they
        // must not be kept beyond this call.
        std::vector<const AppUsage*> apps;
        for (const auto& app : networkApps ? s->networkApps : s->apps)
            apps.push_back(&app);
        // The first column decides the ranking, so reordering a column set also changes the order
        // of its rows.
        const AppColumn& first = columns.front();
        // A NaN key would break the ordering; such an app ranks last.
        auto key = [&](const AppUsage* app) {
            double k = first.sortKey(*app);
            return std::isnan(k) ? -std::numeric_limits<double>::infinity() : k;
        };
        // Highest key first. The stable sort keeps apps with equal keys in snapshot order, so ties
        // do not swap places by chance from one refresh to the next.
        std::stable_sort(apps.begin(), apps.end(),
                         [&](const AppUsage* a, const AppUsage* b) { return key(a) > key(b); });
        DisplayUnits units = ViewContext::units();
        for (const AppUsage* app : apps) {
            // Cells follow the order of `columns`, so cell i belongs to entry i of columns_.
            QStringList cells;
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
    emit changed();
}

} // namespace tavrix::app
