/*
 * Serves the app maps as a flat one-role list and passes each new set to replaceRows to be matched
 * by id.
 */
#include "SoundControls/CompactSoundAppRows.hpp"

#include <QVariantMap>

namespace tavrix::app {

int CompactSoundAppRows::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CompactSoundAppRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || role != entry) return {};
    return rows_.at(index.row());
}

QHash<int, QByteArray> CompactSoundAppRows::roleNames() const {
    return {{entry, "entry"}};
}

// Rows are matched by "id", so ids must be unique. Equal maps report no changed role; any
// difference reports `entry`, since the whole map is one role.
void CompactSoundAppRows::update(QVariantList apps) {
    replaceRows(
        rows_, std::move(apps), [](const QVariant& row) { return row.toMap().value(QStringLiteral("id")).toString(); },
        [](const QVariant& a, const QVariant& b) { return a == b ? QList<int>{} : QList<int>{entry}; });
}

} // namespace tavrix::app
