#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <unordered_set>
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
    /// list. `compare(old, new)` tells what a kept row needs: either a bool, true when it needs no change signal
    /// (then the old row stays), or the roles that changed (the new row is taken, and only a non-empty list is
    /// reported). Without it every kept row is reported changed. A list with the same ids in the same order
    /// costs no allocation and reports nothing but the changed rows.
    template <typename List, typename IdOf, typename Compare = std::nullptr_t>
    void replaceRows(List& rows, List next, IdOf idOf, Compare compare = nullptr) {
        auto at = [](auto& list, int i) -> decltype(auto) { return *(list.begin() + i); };
        const bool sameOrder =
            rows.size() == next.size() && std::equal(rows.begin(), rows.end(), next.begin(),
                                                     [&](const auto& a, const auto& b) { return idOf(a) == idOf(b); });
        if (!sameOrder) {
            using Id = std::decay_t<decltype(idOf(at(next, 0)))>;
            std::unordered_set<Id> wanted;
            wanted.reserve(static_cast<std::size_t>(next.size()));
            for (const auto& r : next)
                wanted.insert(idOf(r));
            auto kept = [&](int i) { return wanted.contains(idOf(at(rows, i))); };
            // Rows that went, in runs from the end so the positions before them hold.
            for (int i = static_cast<int>(rows.size()) - 1; i >= 0;) {
                if (kept(i)) {
                    --i;
                    continue;
                }
                int first = i;
                while (first > 0 && !kept(first - 1))
                    --first;
                beginRemoveRows({}, first, i);
                rows.erase(rows.begin() + first, rows.begin() + i + 1);
                endRemoveRows();
                i = first - 1;
            }
        }
        // Then each place in turn: the row already there, one moved up from further down, or a new one.
        for (int i = 0; i < static_cast<int>(next.size()); ++i) {
            if (!sameOrder) {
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
            }
            if constexpr (std::is_same_v<Compare, std::nullptr_t>) {
                at(rows, i) = std::move(at(next, i));
                emit dataChanged(index(i), index(i));
            } else if constexpr (std::is_same_v<
                                     std::invoke_result_t<Compare&, decltype(at(rows, i)), decltype(at(next, i))>,
                                     bool>) {
                if (compare(at(rows, i), at(next, i))) continue;
                at(rows, i) = std::move(at(next, i));
                emit dataChanged(index(i), index(i));
            } else {
                const QList<int> roles = compare(at(rows, i), at(next, i));
                at(rows, i) = std::move(at(next, i));
                if (!roles.isEmpty()) emit dataChanged(index(i), index(i), roles);
            }
        }
    }
};

} // namespace tavrix::app
