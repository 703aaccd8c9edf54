/*
 * Holds a page's app rows as places numbered from 0 and answers the view's role queries from them.
 * update() replaces them all: it numbers the new rows and passes them to replaceRows() with a key
 * and a comparison of two versions of a place. A new role has to be added to data(), roleNames()
 * and that comparison alike.
 */
#include "Dropdown/PageAppRows.hpp"

#include <QVariantMap>

namespace tavrix::app {

int PageAppRows::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a row, and a flat list has none.
    return parent.isValid() ? 0 : static_cast<int>(places_.size());
}

QVariant PageAppRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const PageAppRow& r = places_[static_cast<std::size_t>(index.row())].row;
    switch (role) {
    case KeyRole:
        return r.id;
    case NameRole:
        return r.name;
    case AppRole:
        return QVariantMap{{QStringLiteral("bundlePath"), r.bundlePath}, {QStringLiteral("iconSymbol"), r.iconSymbol}};
    case FirstRole:
        return r.first;
    case SecondRole:
        return r.second;
    case OffersQuitRole:
        return r.offersQuit;
    default:
        return {};
    }
}

QHash<int, QByteArray> PageAppRows::roleNames() const {
    return {{KeyRole, "key"},     {NameRole, "name"},     {AppRole, "app"},
            {FirstRole, "first"}, {SecondRole, "second"}, {OffersQuitRole, "offersQuit"}};
}

void PageAppRows::update(std::vector<PageAppRow> rows) {
    // Keyed by place: the rows' order is the list's, and a place keeps its delegate whatever app it shows.
    std::vector<Place> next;
    for (std::size_t i = 0; i < rows.size(); ++i)
        next.push_back({static_cast<int>(i), std::move(rows[i])});
    // Lists the roles to report for a place. If only the first figure moves from "4%" to "5%", the
    // result is FirstRole alone.
    auto changed = [](const Place& a, const Place& b) {
        const PageAppRow& x = a.row;
        const PageAppRow& y = b.row;
        QList<int> roles;
        if (x.id != y.id) roles << KeyRole;
        if (x.name != y.name) roles << NameRole;
        // Both strings travel in one map, so a change in either reports the whole role.
        if (x.bundlePath != y.bundlePath || x.iconSymbol != y.iconSymbol) roles << AppRole;
        if (x.first != y.first) roles << FirstRole;
        if (x.second != y.second) roles << SecondRole;
        if (x.offersQuit != y.offersQuit) roles << OffersQuitRole;
        return roles;
    };
    replaceRows(
        places_, std::move(next), [](const Place& p) { return p.place; }, changed);
}

} // namespace tavrix::app
