#pragma once

#include "Controls/KeyedListModel.hpp"

#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The sound controls' app rows for a `Repeater`, keyed by app id, each row's state in the one role `entry`
/// (the map `CompactSoundModel.apps` lists). A refresh updates, moves, inserts and removes rows, so a
/// slider being dragged and an open output menu keep their delegate.
class CompactSoundAppRows : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the sound controls' model")

public:
    enum Role { entry = Qt::UserRole + 1 };

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// `apps`: maps with an "id" each.
    void update(QVariantList apps);

private:
    QVariantList rows_;
};

} // namespace tavrix::app
