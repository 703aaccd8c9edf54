#pragma once

#include "Controls/KeyedListModel.hpp"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// A list of rows (maps) for a notch list, kept by each row's "id": a new list moves, inserts, removes
/// and updates rows instead of replacing them all, so a row's delegate (its hover, its question, its
/// enter and leave animations, a slider being dragged) follows its app or device rather than its position.
/// Page models fill theirs; a view may make one over a list it binds to `rows`.
class NotchRows : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)

public:
    enum Role { RowRole = Qt::UserRole + 1, IdRole };

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    const QVariantList& rows() const { return rows_; }
    /// Takes the new rows; rows with an "id" seen before keep their place in the model's identity.
    /// Later rows with an id already listed are dropped.
    void setRows(const QVariantList& rows);

signals:
    void countChanged();
    void rowsChanged();

private:
    QVariantList rows_;
};

} // namespace tavrix::app
