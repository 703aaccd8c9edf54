#pragma once

#include <QAbstractListModel>

#include <algorithm>
#include <functional>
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
    /// Makes `rows` equal `next`. `idOf(row)` names a row; ids are unique within each list. `same(a, b)` says a
    /// kept row needs no change signal (by default every kept row is reported changed).
    template <typename Row, typename IdOf, typename Same = std::nullptr_t>
    void replaceRows(std::vector<Row>& rows, std::vector<Row> next, IdOf idOf, Same same = nullptr) {
        auto holds = [&](const std::vector<Row>& list, const auto& id) {
            return std::any_of(list.begin(), list.end(), [&](const Row& r) { return idOf(r) == id; });
        };
        // Rows that went, in runs from the end so the positions before them hold.
        for (int i = static_cast<int>(rows.size()) - 1; i >= 0;) {
            if (holds(next, idOf(rows[static_cast<std::size_t>(i)]))) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !holds(next, idOf(rows[static_cast<std::size_t>(first - 1)]))) --first;
            beginRemoveRows({}, first, i);
            rows.erase(rows.begin() + first, rows.begin() + i + 1);
            endRemoveRows();
            i = first - 1;
        }
        // Then each place in turn: the row already there, one moved up from further down, or a new one.
        for (std::size_t i = 0; i < next.size(); ++i) {
            const auto id = idOf(next[i]);
            auto found = std::find_if(rows.begin() + static_cast<std::ptrdiff_t>(i), rows.end(),
                                      [&](const Row& r) { return idOf(r) == id; });
            const int at = static_cast<int>(i);
            if (found == rows.end()) {
                beginInsertRows({}, at, at);
                rows.insert(rows.begin() + at, std::move(next[i]));
                endInsertRows();
                continue;
            }
            const int from = static_cast<int>(found - rows.begin());
            if (from != at) {
                beginMoveRows({}, from, from, {}, at);
                std::rotate(rows.begin() + at, found, found + 1);
                endMoveRows();
            }
            bool unchanged = false;
            if constexpr (!std::is_same_v<Same, std::nullptr_t>) unchanged = same(rows[i], next[i]);
            if (unchanged) continue;
            rows[i] = std::move(next[i]);
            emit dataChanged(index(at), index(at));
        }
    }
};

} // namespace tavrix::app
