#pragma once

#include "Controls/KeyedListModel.hpp"
#include "SoundPage/AppSoundRow.hpp"

#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavrix::app {

/// The Sound page's app rows for a `Repeater`, keyed by app id: a refresh updates, moves, inserts and removes
/// rows, so a slider being dragged keeps its delegate.
class AppSoundRowsModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Sound page's model")

public:
    enum Role {
        id = Qt::UserRole + 1,
        name,
        bundlePath,
        status,
        playing,
        help,
        muted,
        silent,
        slider,
        level,
        outputIndex,
        enabled
    };

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void update(std::vector<AppSoundRow> rows);
    const std::vector<AppSoundRow>& rows() const { return rows_; }

private:
    std::vector<AppSoundRow> rows_;
};

} // namespace tavrix::app
