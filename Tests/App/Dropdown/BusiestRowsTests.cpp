/*
 * Checks a list model whose rows stand for places in a ranking rather than for particular apps.
 * Successive updates run against one model while signal spies record how it announces them:
 * changed data in place, rows cut from or added at the end, and no moves. The last part reads the
 * list made for the quit question.
 */
#include "Dropdown/BusiestRows.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrix::app;

namespace {

// The name is the id in capitals, so a place that gets another app changes both its key and its
// name.
BusiestRow row(const char* id, double cpu) {
    BusiestRow r;
    r.id = QString::fromLatin1(id);
    r.name = r.id.toUpper();
    r.cpu = cpu;
    r.cpuText = QString::number(cpu);
    return r;
}

QStringList keys(const BusiestRows& rows) {
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.data(rows.index(i), BusiestRows::KeyRole).toString();
    return out;
}

} // namespace

TEST(BusiestRows, placesKeepTheirRowAndReportOnlyTheRolesThatChanged) {
    BusiestRows rows;
    rows.update({row("a", 1), row("b", 0.5), row("c", 0.2)});
    ASSERT_EQ(keys(rows), (QStringList{"a", "b", "c"}));

    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);

    // Two apps trade places: each place shows its new app in place, nothing moves.
    rows.update({row("b", 1), row("a", 0.5), row("c", 0.2)});
    EXPECT_EQ(keys(rows), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(moved.count() + inserted.count() + removed.count(), 0);
    // Places 0 and 1 swap apps and c stays as it was, so two reports are due, in row order. The
    // memory figure is never set, so its role must be absent.
    ASSERT_EQ(changed.count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(changed[i][0].value<QModelIndex>().row(), i);
        const auto roles = changed[i][2].value<QList<int>>();
        EXPECT_TRUE(roles.contains(BusiestRows::KeyRole));
        EXPECT_TRUE(roles.contains(BusiestRows::NameRole));
        EXPECT_FALSE(roles.contains(BusiestRows::MemoryRole));
    }

    // Fewer apps: the last places go; more: new places come at the end.
    changed.clear();
    rows.update({row("b", 1)});
    EXPECT_EQ(keys(rows), QStringList{"b"});
    ASSERT_EQ(removed.count(), 1);
    // Arguments 1 and 2 are the first and last row removed, inclusive: both places go in a single
    // signal.
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    // b was already first with the same figures, so shrinking the list reports no changed data.
    EXPECT_EQ(changed.count(), 0);
    rows.update({row("b", 1), row("d", 0.1)});
    EXPECT_EQ(keys(rows), (QStringList{"b", "d"}));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(rows.data(rows.index(1), BusiestRows::NameRole).toString(), "D");

    // The quit question reads each row's id and whether it offers Quit.
    const QVariantList quit = rows.quitRows();
    ASSERT_EQ(quit.size(), 2);
    EXPECT_EQ(quit[1].toMap().value("id").toString(), "d");
    EXPECT_FALSE(quit[1].toMap().value("offersQuit").toBool());
}
