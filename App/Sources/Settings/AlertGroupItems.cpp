#include "Settings/AlertGroupItems.hpp"

namespace tavrix::app {

namespace {

const char* const kRoleNames[] = {"kind", "title", "detail", "on"};

} // namespace

QHash<int, QByteArray> AlertGroupItems::roleNames() const {
    QHash<int, QByteArray> names;
    for (int role = kind; role <= on; ++role)
        names.insert(role, kRoleNames[role - kind]);
    return names;
}

int AlertGroupItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AlertGroupItems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || role < kind || role > on) return {};
    return rows_.at(index.row()).toMap().value(QLatin1String(kRoleNames[role - kind]));
}

void AlertGroupItems::setItems(const QVariantList& items) {
    if (items == rows_) return;
    replaceRows(
        rows_, items, [](const QVariant& row) { return row.toMap().value(QStringLiteral("kind")).toString(); },
        [](const QVariant& before, const QVariant& after) {
            QList<int> changed;
            const QVariantMap a = before.toMap(), b = after.toMap();
            for (int role = kind; role <= on; ++role) {
                const QString name = QLatin1String(kRoleNames[role - kind]);
                if (a.value(name) != b.value(name)) changed.append(role);
            }
            return changed;
        });
    emit itemsChanged();
}

} // namespace tavrix::app
