/*
 * Serves the app rows to QML by role and turns each fresh list into keyed changes. `update` gives
 * `replaceRows` the stored rows, the new ones, the key and a comparison that names the roles that
 * differ. A field is tied to its role in `data`, `roleNames` and that comparison, so a new one has
 * to be added to all three; left out of the comparison, its change would not be reported for a row
 * that stays.
 */
#include "SoundPage/AppSoundRowsModel.hpp"

#include "QtText.hpp"

namespace tavrix::app {

int AppSoundRowsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, which would be one of the rows, has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AppSoundRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case id:
        return qt(row.id);
    case name:
        return qt(row.name);
    case bundlePath:
        return qt(row.bundlePath);
    case status:
        return qt(row.status);
    case playing:
        return row.playing;
    case help:
        return qt(row.help);
    case muted:
        return row.muted;
    case silent:
        return row.silent;
    case slider:
        return row.slider;
    case level:
        return qt(row.level);
    case outputIndex:
        return row.outputIndex;
    case enabled:
        return row.enabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> AppSoundRowsModel::roleNames() const {
    // QML reserves `id`, and its items already have an `enabled` property, so these two roles go
    // by `appId` and `rowEnabled`.
    return {{id, "appId"},
            {name, "name"},
            {bundlePath, "bundlePath"},
            {status, "status"},
            {playing, "playing"},
            {help, "help"},
            {muted, "muted"},
            {silent, "silent"},
            {slider, "slider"},
            {level, "level"},
            {outputIndex, "outputIndex"},
            {enabled, "rowEnabled"}};
}

void AppSoundRowsModel::update(std::vector<AppSoundRow> rows) {
    replaceRows(
        rows_, std::move(rows), [](const AppSoundRow& row) { return row.id; },
        [](const AppSoundRow& a, const AppSoundRow& b) {
            // The id is not compared because it is the key that pairs the rows. An unmuted app
            // going from volume 0.5 to 0 yields three roles: silent, slider and level.
            QList<int> roles;
            if (a.name != b.name) roles << name;
            if (a.bundlePath != b.bundlePath) roles << bundlePath;
            if (a.status != b.status) roles << status;
            if (a.playing != b.playing) roles << playing;
            if (a.help != b.help) roles << help;
            if (a.muted != b.muted) roles << muted;
            if (a.silent != b.silent) roles << silent;
            if (a.slider != b.slider) roles << slider;
            if (a.level != b.level) roles << level;
            if (a.outputIndex != b.outputIndex) roles << outputIndex;
            if (a.enabled != b.enabled) roles << enabled;
            return roles;
        });
}

} // namespace tavrix::app
