/*
 * Turns a list of apps and a set of columns into formatted table rows for QML. The inputs come
 * either from a snapshot handle, read again at each change, or from setApps(); both ways end in
 * rebuild(), which formats the cells and merges the new rows into the old by app id. Opened rows,
 * the hovered row and the pending quit question are stored apart from the rows, so they outlast a
 * rebuild. A quit takes two steps, request and confirmation, and ends in a signal: the model
 * itself quits nothing.
 */
#include "Main/AppTableModel.hpp"

#include "Model/MacInfo.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/AppTable.hpp"

namespace tavrix::app {

namespace {
/// The columns of a named set and whether it lists the network apps.
std::vector<AppColumn> columnsOf(const std::string& name, bool& networkApps) {
    // Cleared first, so that only the exact name "network" selects the network apps.
    networkApps = false;
    auto fromSets = [](const std::map<Section::Kind, std::vector<AppColumn>>& sets,
                       std::string_view raw) -> std::vector<AppColumn> {
        // An unknown section, or one without an entry in the sets, gives no columns.
        if (auto section = Section::fromRawValue(raw)) {
            auto it = sets.find(*section);
            if (it != sets.end()) return it->second;
        }
        return {};
    };
    if (name == "overview") return ColumnSets::overview();
    if (name == "network") {
        networkApps = true;
        return ColumnSets::network();
    }
    // The offsets 5 and 9 are the lengths of the prefixes "page." and "dropdown.": "page.sound"
    // leaves "sound".
    if (name.rfind("page.", 0) == 0) return fromSets(SectionPage::columns(), std::string_view(name).substr(5));
    if (name.rfind("dropdown.", 0) == 0) return fromSets(DropdownPage::columns(), std::string_view(name).substr(9));
    return {};
}

QString line(std::string_view text) {
    return qt(AppTable::oneLine(text));
}
} // namespace

AppTableModel::AppTableModel(QObject* parent) : KeyedListModel(parent) {}

void AppTableModel::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    emit titleChanged();
}

void AppTableModel::setColumnSet(const QString& set) {
    if (set == columnSet_) return;
    columnSet_ = set;
    emit inputsChanged();
    // The set decides the columns and also which app list is read, so the snapshot has to be read
    // again, not just the rows rebuilt.
    refresh();
}

void AppTableModel::setSnapshot(SnapshotHandle* snapshot) {
    if (snapshot_ == snapshot) return;
    // Without this the previous handle would go on triggering refreshes of a table that no longer
    // shows it.
    if (snapshot_) disconnect(snapshot_, nullptr, this, nullptr);
    snapshot_ = snapshot;
    if (snapshot) connect(snapshot, &SnapshotHandle::changed, this, &AppTableModel::refresh);
    emit inputsChanged();
    // A null handle is allowed: the refresh then finds no snapshot and empties the table.
    refresh();
}

void AppTableModel::setLimit(int limit) {
    if (limit == limit_) return;
    limit_ = limit;
    emit inputsChanged();
    // The limit is applied to the apps already held, so the snapshot need not be read again.
    rebuild();
}

void AppTableModel::setShowsAppCount(bool on) {
    if (on == showsAppCount_) return;
    showsAppCount_ = on;
    emit inputsChanged();
    // The count is taken from the snapshot only while this is on, so turning it on needs a fresh
    // read.
    refresh();
}

void AppTableModel::setExpandable(bool on) {
    if (on == expandable_) return;
    expandable_ = on;
    emit inputsChanged();
    rebuild();
    // Kept rows compare their apps under the new setting alike: whether they open changed for all.
    if (!rows_.empty())
        emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1),
                         {CanOpenRole, OpenRole, HintRole, ProcessRowsRole});
}

void AppTableModel::setShowsProcessCount(bool on) {
    if (on == showsProcessCount_) return;
    showsProcessCount_ = on;
    emit inputsChanged();
    rebuild();
}

// Switches the model to inputs from C++ for the rest of its life, since nothing clears fromCpp_.
// From then on the snapshot and the column set no longer feed the table, and the count is used as
// given, whatever showsAppCount_ says.
void AppTableModel::setApps(std::vector<AppUsage> apps, std::vector<AppColumn> columns,
                            std::optional<std::int64_t> appCount) {
    fromCpp_ = true;
    apps_ = std::move(apps);
    columnList_ = std::move(columns);
    appCount_ = appCount;
    rebuild();
}

void AppTableModel::refresh() {
    // The inputs from C++ are already in place, but the rows are still rebuilt, so a refresh also
    // picks up changed display units.
    if (fromCpp_) {
        rebuild();
        return;
    }
    bool networkApps = false;
    columnList_ = columnsOf(columnSet_.toStdString(), networkApps);
    const LiveSnapshot* s = snapshot_ ? snapshot_->snapshot() : nullptr;
    // The apps are copied, so the table does not depend on the snapshot staying alive.
    apps_ = s ? (networkApps ? s->networkApps : s->apps) : std::vector<AppUsage>{};
    appCount_ = s && showsAppCount_ ? std::optional<std::int64_t>(s->appCount) : std::nullopt;
    rebuild();
}

// Formats the processes with the table's own columns, so each cell lines up with the app's cell
// above it. columnList_ must therefore be current before this is called.
QVariantList AppTableModel::processRowsOf(const AppUsage& app, DisplayUnits units) const {
    QVariantList rows;
    for (const AppUsage* process : AppTable::processRows(app, columnList_)) {
        QStringList cells;
        for (const auto& column : columnList_)
            cells.append(qt(column.value(*process, units)));
        rows.append(QVariantMap{{QStringLiteral("name"), line(process->name)}, {QStringLiteral("cells"), cells}});
    }
    return rows;
}

// Builds the new rows, columns and count line from the stored inputs, then hands the rows to
// replaceRows(), which matches them by app id. The display units are read once, so all rows of one
// pass agree.
void AppTableModel::rebuild() {
    DisplayUnits units = ViewContext::units();
    std::vector<Row> next;
    for (const AppUsage* app : AppTable::rows(apps_, columnList_, limit_)) {
        Row row{*app, {}, {}};
        for (const auto& column : columnList_)
            row.cells.append(qt(column.value(*app, units)));
        // Only an opened row shows its processes: the others' are formatted when they open.
        if (AppTable::canOpen(*app, expandable_) && expanded_.contains(qt(app->id())))
            row.processRows = processRowsOf(*app, units);
        next.push_back(std::move(row));
    }

    QVariantList columns;
    for (std::size_t i = 0; i < columnList_.size(); ++i) {
        const AppColumn& column = columnList_[i];
        // The first column alone is marked as the sorting one.
        columns.append(QVariantMap{{QStringLiteral("id"), qt(column.id)},
                                   {QStringLiteral("title"), qt(column.title)},
                                   {QStringLiteral("width"), column.width},
                                   {QStringLiteral("sorts"), i == 0}});
    }
    auto count = AppTable::countLine(appCount_, OpenApps::count(), columnList_);
    QString countLine = count ? qt(*count) : QString();
    // Compared before the new values are moved into the members; afterwards there would be no old
    // state left to compare with.
    const bool titleLineChanged = columns != columnsForQml_ || countLine != countLine_;
    columnsForQml_ = std::move(columns);
    countLine_ = std::move(countLine);

    // Rows follow their app: a new order moves them, so delegates keep their hover, opened rows and question.
    // A kept row reports only the roles whose values changed.
    const std::string ownBundle = ViewContext::ownBundlePath().toStdString();
    replaceRows(
        rows_, std::move(next), [](const Row& row) { return row.app.id(); },
        [&](const Row& before, const Row& after) {
            const AppUsage& a = before.app;
            const AppUsage& b = after.app;
            QList<int> roles;
            if (a.name != b.name) roles << NameRole;
            if (a.note != b.note) roles << NoteRole;
            if (a.flag != b.flag) roles << FlagRole;
            if (a.bundlePath != b.bundlePath || appIconSymbol(a) != appIconSymbol(b)) roles << AppRole;
            if (before.cells != after.cells) roles << CellsRole;
            if (a.processCount != b.processCount) roles << ProcessLineRole;
            // Both sides use the present expandable_ setting, so this finds only changes in the
            // app itself.
            const bool couldOpen = AppTable::canOpen(a, expandable_);
            const bool canOpen = AppTable::canOpen(b, expandable_);
            const bool open = canOpen && expanded_.contains(qt(b.id()));
            if (couldOpen != canOpen) roles << CanOpenRole << OpenRole << HintRole;
            if (AppTable::offersQuit(a, ownBundle) != AppTable::offersQuit(b, ownBundle)) roles << OffersQuitRole;
            // A closed row hides its process rows, so a difference there matters only when the row
            // is open or its ability to open has just changed.
            if ((open || couldOpen != canOpen) && before.processRows != after.processRows) roles << ProcessRowsRole;
            return roles;
        });
    // Despite its name, this signal announces the columns and the count line; changes to the rows
    // are reported through the model's own signals.
    if (titleLineChanged) emit rowsChanged();
}

QString AppTableModel::countInfo() const {
    return QString::fromUtf8(AppTable::countInfo);
}

QString AppTableModel::confirmTitle() const {
    return confirming_ ? qt(AppTable::quitTitle(confirming_->name)) : QString();
}

int AppTableModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AppTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const AppUsage& app = row.app;
    QString id = qt(app.id());
    bool canOpen = AppTable::canOpen(app, expandable_);
    // An id can stay in expanded_ while its app cannot open. The row then reads as closed, and
    // opens again by itself once the app can open.
    bool open = canOpen && expanded_.contains(id);
    switch (role) {
    case IdRole:
        return id;
    case NameRole:
        return line(app.name);
    case NoteRole:
        return app.note ? line(*app.note) : QString();
    case FlagRole:
        return app.flag ? line(*app.flag) : QString();
    case AppRole: {
        auto symbol = appIconSymbol(app);
        return QVariantMap{{QStringLiteral("bundlePath"), app.bundlePath ? qt(*app.bundlePath) : QString()},
                           {QStringLiteral("iconSymbol"), symbol ? qt(*symbol) : QString()}};
    }
    case CellsRole:
        return row.cells;
    case ProcessLineRole:
        return qt(AppTable::processLine(app.processCount));
    case CanOpenRole:
        return canOpen;
    case OpenRole:
        return open;
    case OffersQuitRole:
        return AppTable::offersQuit(app, ViewContext::ownBundlePath().toStdString());
    case HintRole:
        return qt(AppTable::hint(canOpen, open));
    case ProcessRowsRole:
        return open ? row.processRows : QVariantList();
    }
    return {};
}

QHash<int, QByteArray> AppTableModel::roleNames() const {
    return {{IdRole, "appId"},
            {NameRole, "name"},
            {NoteRole, "note"},
            {FlagRole, "flag"},
            {AppRole, "app"},
            {CellsRole, "cells"},
            {ProcessLineRole, "processLine"},
            {CanOpenRole, "canOpen"},
            {OpenRole, "open"},
            {OffersQuitRole, "offersQuit"},
            {HintRole, "hint"},
            {ProcessRowsRole, "processRows"}};
}

// Returns -1 for an id that has no row, which happens when the app left the table between the
// view's event and this call.
int AppTableModel::indexOf(const QString& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (qt(rows_[i].app.id()) == id) return static_cast<int>(i);
    return -1;
}

void AppTableModel::toggle(const QString& id) {
    int i = indexOf(id);
    // A row that cannot open keeps its entry in expanded_ untouched.
    if (i < 0 || !AppTable::canOpen(rows_[static_cast<std::size_t>(i)].app, expandable_)) return;
    Row& row = rows_[static_cast<std::size_t>(i)];
    if (expanded_.contains(id)) {
        expanded_.remove(id);
        row.processRows.clear();
    } else {
        expanded_.insert(id);
        // rebuild() formats process rows only for rows already open, so a row being opened has to
        // get its own here.
        row.processRows = processRowsOf(row.app, ViewContext::units());
    }
    // The open state, the hint and the process rows change together; the other roles do not depend
    // on whether the row is open.
    emit dataChanged(index(i), index(i), {OpenRole, HintRole, ProcessRowsRole});
}

void AppTableModel::setHovered(const QString& id) {
    // Stopping on an equal id avoids a signal without a change.
    if (hovered_ == id) return;
    hovered_ = id;
    emit hoveredChanged();
}

void AppTableModel::enter(const QString& id) {
    setHovered(id);
}

void AppTableModel::leave(const QString& id) {
    // Moving straight onto the next row keeps that row.
    if (hovered_ == id) setHovered(QString());
}

void AppTableModel::requestQuit(const QString& id) {
    int i = indexOf(id);
    if (i < 0) return;
    const AppUsage& app = rows_[static_cast<std::size_t>(i)].app;
    // Checked again at the moment of the request, because the row may have changed since its
    // button was drawn.
    if (!AppTable::offersQuit(app, ViewContext::ownBundlePath().toStdString())) return;
    // Keeps a copy of the app, so the question can still be shown and answered after the app has
    // left the rows. A second request replaces the first.
    confirming_ = app;
    emit confirmingChanged();
}

void AppTableModel::confirmQuit() {
    if (!confirming_) return;
    // The app is taken out and the question cleared before any signal goes out. Handlers thus see
    // no open question, a second call does nothing, and a new question asked by a handler is not
    // wiped.
    AppUsage app = std::move(*confirming_);
    confirming_.reset();
    emit confirmingChanged();
    emit quitConfirmed(QVariantMap{{QStringLiteral("id"), qt(app.id())},
                                   {QStringLiteral("name"), qt(app.name)},
                                   {QStringLiteral("bundlePath"), app.bundlePath ? qt(*app.bundlePath) : QString()}});
}

void AppTableModel::cancelQuit() {
    if (!confirming_) return;
    confirming_.reset();
    emit confirmingChanged();
}

} // namespace tavrix::app
