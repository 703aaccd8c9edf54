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
    QVariantList target;
    QSet<QString> wanted;
    for (const QVariant& row : incoming) {
        const QString id = idOf(row);
        if (wanted.contains(id)) continue;
        wanted.insert(id);
        target.append(row);
    }
    const int before = count();

    for (int i = count() - 1; i >= 0; --i) {
        if (wanted.contains(idOf(rows_.at(i)))) continue;
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
    }
    for (int i = 0; i < target.size(); ++i) {
        const QString id = idOf(target.at(i));
        int at = -1;
        for (int j = i; j < count(); ++j) {
            if (idOf(rows_.at(j)) == id) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(i, target.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            rows_.move(at, i);
            endMoveRows();
        }
        if (rows_.at(i) != target.at(i)) {
            rows_[i] = target.at(i);
            emit dataChanged(index(i), index(i), {RowRole});
        }
    }
    if (count() != before) emit countChanged();
}

} // namespace tavrix::app
