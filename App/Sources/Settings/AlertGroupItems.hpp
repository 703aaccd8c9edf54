#pragma once

#include "Controls/KeyedListModel.hpp"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The alerts of one group of the Alerts pane as rows keyed by their kind, so a new list (after every
/// switch) changes the rows in place: a row's switch keeps its item and its motion. Roles: kind, title,
/// detail, on.
class AlertGroupItems : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT

    /// [{kind, title, detail, on}], as the pane's groups give them.
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)

public:
    enum Role { kind = Qt::UserRole + 1, title, detail, on };

    using KeyedListModel::KeyedListModel;

    QVariantList items() const { return rows_; }
    void setItems(const QVariantList& items);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void itemsChanged();

private:
    QVariantList rows_;
};

} // namespace tavrix::app
