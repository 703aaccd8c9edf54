#pragma once

#include <QAbstractListModel>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrix::app {

/// A list model whose rows are keyed by a stable id. `replaceRows` turns the old rows into the new ones by
/// removing, moving and inserting rows and reporting changed ones in place, so a delegate follows its row's id:
/// hover, an open question, a dragged slider and the scroll position survive a new order.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

protected:
    /// Makes `rows` equal `next` (a std::vector or a QList). `idOf(row)` names a row; ids are unique within each
    /// list. `same(a, b)` says a kept row needs no change signal (by default every kept row is reported changed).
    template <typename List, typename IdOf, typename Same = std::nullptr_t>
    void replaceRows(List& rows, List next, IdOf idOf, Same same = nullptr) {
        auto at = [](auto& list, int i) -> decltype(auto) { return *(list.begin() + i); };
        auto holds = [&](const List& list, const auto& id) {
            return std::any_of(list.begin(), list.end(), [&](const auto& r) { return idOf(r) == id; });
        };
        // Rows that went, in runs from the end so the positions before them hold.
        for (int i = static_cast<int>(rows.size()) - 1; i >= 0;) {
            if (holds(next, idOf(at(rows, i)))) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !holds(next, idOf(at(rows, first - 1)))) --first;
            beginRemoveRows({}, first, i);
            rows.erase(rows.begin() + first, rows.begin() + i + 1);
            endRemoveRows();
            i = first - 1;
        }
        // Then each place in turn: the row already there, one moved up from further down, or a new one.
        for (int i = 0; i < static_cast<int>(next.size()); ++i) {
            const auto id = idOf(at(next, i));
            auto found = std::find_if(rows.begin() + i, rows.end(), [&](const auto& r) { return idOf(r) == id; });
            if (found == rows.end()) {
                beginInsertRows({}, i, i);
                rows.insert(rows.begin() + i, std::move(at(next, i)));
                endInsertRows();
                continue;
            }
            const int from = static_cast<int>(found - rows.begin());
            if (from != i) {
                beginMoveRows({}, from, from, {}, i);
                std::rotate(rows.begin() + i, rows.begin() + from, rows.begin() + from + 1);
                endMoveRows();
            }
            bool unchanged = false;
            if constexpr (!std::is_same_v<Same, std::nullptr_t>) unchanged = same(at(rows, i), at(next, i));
            if (unchanged) continue;
            at(rows, i) = std::move(at(next, i));
            emit dataChanged(index(i), index(i));
        }
    }
};

} // namespace tavrix::app
