#pragma once

#include "Controls/KeyedListModel.hpp"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavrix::app {

/// One of the apps a dropdown page lists, its figures formatted.
struct PageAppRow {
    QString id;
    QString name;
    QString bundlePath;
    QString iconSymbol;
    QString first;
    QString second;
    bool offersQuit = false;
    bool operator==(const PageAppRow&) const = default;
};

/// A dropdown page's app rows, one per place in the list: a new turn reports only the roles that changed in
/// each place, so a row whose app and figures stayed is not touched, and a place whose app changed keeps its
/// delegate (the hover and the quit question follow the app's id in the page's model).
class PageAppRows : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dropdown page's model")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        AppRole,
        FirstRole,
        SecondRole,
        OffersQuitRole,
    };

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void update(std::vector<PageAppRow> rows);

private:
    struct Place {
        int place;
        PageAppRow row;
    };
    std::vector<Place> places_;
};

} // namespace tavrix::app
