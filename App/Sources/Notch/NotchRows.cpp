/*
 * Keeps a flat list of maps in step with each new list it is given, and offers every row to views
 * as "row" and its id as "key". setRows first reduces the input to unique ids, then hands it to
 * replaceRows with idOf as the identity.
 */
#include "Notch/NotchRows.hpp"

#include <QSet>

namespace tavrix::app {

namespace {

QString idOf(const QVariant& row) {
    return row.toMap().value(QStringLiteral("id")).toString();
}

} // namespace

int NotchRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant NotchRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    if (role == RowRole) return rows_.at(index.row());
    if (role == IdRole) return idOf(rows_.at(index.row()));
    return {};
}

QHash<int, QByteArray> NotchRows::roleNames() const {
    return {{RowRole, "row"}, {IdRole, "key"}};
}

void NotchRows::setRows(const QVariantList& incoming) {
    // Rows without an id all read as the empty id, so just the first of them is kept.
    QVariantList target;
    QSet<QString> wanted;
    for (const QVariant& row : incoming) {
        const QString id = idOf(row);
        if (wanted.contains(id)) continue;
        wanted.insert(id);
        target.append(row);
    }
    // The old count and the comparison must be taken before replaceRows, which updates rows_ and
    // is given target by move. Both signals depend on them, so setting an equal list emits
    // neither.
    const int before = count();
    const bool same = target == rows_;
    // A kept row keeps its id: only its map changed.
    replaceRows(rows_, std::move(target), idOf,
                [](const QVariant& a, const QVariant& b) { return a == b ? QList<int>{} : QList<int>{RowRole}; });
    if (count() != before) emit countChanged();
    if (!same) emit rowsChanged();
}

} // namespace tavrix::app
