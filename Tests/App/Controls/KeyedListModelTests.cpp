// The keyed list model: any new order of ids reaches the view as removes, moves and inserts, never a reset, so
// each row's delegate (and a persistent index on it) follows its id.
#include "Controls/KeyedListModel.hpp"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tavrix::app {
namespace {

struct Row {
    std::string id;
    int value = 0;
};

// Minimal concrete model over a plain vector. Both setters hand that vector to replaceRows, which
// brings it to the new order, so a test can compare the public rows with what the model reports
// through data().
class Rows : public KeyedListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Row& row = rows[std::size_t(index.row())];
        if (role == Qt::DisplayRole) return QString::fromStdString(row.id);
        return role == Qt::UserRole ? QVariant(row.value) : QVariant();
    }
    /// Kept rows report the value's role when it changed.
    void setByRoles(std::vector<Row> next) {
        // The comparison returns the roles that differ. An empty list means the kept row has
        // nothing to report, while a changed value names Qt::UserRole alone.
        replaceRows(
            rows, std::move(next), [](const Row& r) { return r.id; },
            [](const Row& a, const Row& b) { return a.value == b.value ? QList<int>{} : QList<int>{Qt::UserRole}; });
    }
    void set(std::vector<Row> next, bool compare) {
        auto id = [](const Row& r) { return r.id; };
        if (compare) {
            replaceRows(rows, std::move(next), id, [](const Row& a, const Row& b) { return a.value == b.value; });
        } else {
            replaceRows(rows, std::move(next), id);
        }
    }
    std::vector<Row> rows;
};

// Makes one row per character, all with the same value: "bdac" becomes rows b, d, a, c. The ids
// stay unique as long as the string repeats no letter.
std::vector<Row> listOf(const std::string& ids, int value = 0) {
    std::vector<Row> out;
    for (char c : ids)
        out.push_back({std::string(1, c), value});
    return out;
}

std::string idsOf(const Rows& model) {
    std::string out;
    for (int i = 0; i < model.rowCount(); ++i)
        out += model.data(model.index(i), Qt::DisplayRole).toString().toStdString();
    return out;
}

TEST(KeyedListModel, everyNewOrderIsReachedWithoutAResetAndIndexesFollowTheirIds) {
    // The pairs cover filling, clearing, no change, reversal and mixtures. The hardest, "abcdef"
    // to "fxbyd", has to drop a, c and e, add x and y, and reorder the kept f, b and d.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "abc"},      {"abc", ""},      {"abc", "abc"}, {"abc", "cba"},      {"abcd", "bdac"},
        {"abcde", "ace"}, {"ace", "abcde"}, {"abc", "xyz"}, {"abcdef", "fxbyd"}, {"ab", "ba"},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before + " -> " + after);
        Rows model;
        // Attached before the first fill, so that insert is checked too. In Fatal mode a mismatch
        // between the signals and the model's real contents ends the run at once.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.set(listOf(before), false);
        // Taken between the two fills. Qt carries persistent indexes along with announced moves
        // and invalidates those of removed rows, so they show whether the model announced its
        // changes truthfully.
        std::map<std::string, QPersistentModelIndex> held;
        for (int i = 0; i < model.rowCount(); ++i)
            held[model.rows[std::size_t(i)].id] = QPersistentModelIndex(model.index(i));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        model.set(listOf(after), false);

        EXPECT_EQ(idsOf(model), after);
        EXPECT_EQ(resets.count(), 0);
        for (const auto& [id, index] : held) {
            // Ids are single letters, so a substring search works as a membership test.
            const bool kept = after.find(id) != std::string::npos;
            // Asserted rather than expected: an invalid index has row -1, which would read outside
            // the vector two lines down.
            ASSERT_EQ(index.isValid(), kept) << id;
            if (kept) {
                EXPECT_EQ(model.rows[std::size_t(index.row())].id, id);
            }
        }
    }
}

TEST(KeyedListModel, onlyRowsWhoseContentChangedAreReportedWhenRowsCompare) {
    Rows model;
    model.set({{"a", 1}, {"b", 2}, {"c", 3}}, true);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // c comes to the front and b's value goes from 2 to 5, so one report is due. It carries b's
    // row in the new order, 2, not its old row 1.
    model.set({{"c", 3}, {"a", 1}, {"b", 5}}, true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    EXPECT_EQ(model.rows[2].value, 5);

    changed.clear();
    model.set({{"c", 3}, {"a", 1}, {"b", 5}}, false); // without a comparison every kept row is reported
    EXPECT_EQ(changed.count(), 3);
}

TEST(KeyedListModel, rowsComparedByRoleReportOnlyTheChangedRolesAndNothingWhenNothingChanged) {
    Rows model;
    model.setByRoles({{"a", 1}, {"b", 2}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    model.setByRoles({{"a", 1}, {"b", 2}});
    EXPECT_EQ(changed.count() + inserted.count() + removed.count() + moved.count(), 0);

    // b moves from row 1 to row 0 and changes from 2 to 7, which gives one move and one report at
    // row 0. a is merely pushed down by that move and is not reported.
    model.setByRoles({{"b", 7}, {"a", 1}});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{Qt::UserRole});
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(model.rows[0].value, 7);
}

} // namespace
} // namespace tavrix::app
