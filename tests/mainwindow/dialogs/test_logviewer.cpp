/*
 * Builds log windows from string lists and compares their table with the list: a row per entry, in
 * order, in a single column. The viewer goes on reading the caller's list, so the list must
 * outlive it. A changed list shows once loadLines runs again.
 */
#include "mainwindow/dialogs/logviewer.h"

#include <QApplication>
#include <QTableWidget>

#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

namespace {

QTableWidget* table(LogViewer& v)
{
    return v.findChild<QTableWidget*>("twLog");
}

TEST(LogViewer, OneRowPerLineInOrderAndNoFollowingLaterChanges)
{
    testutil::ensureWidgetApp();
    // The second entry contains a line break and still takes one row: rows follow entries, not
    // line breaks.
    QStringList lines{QStringLiteral("first"), QStringLiteral("two\nparts"), QString::fromUtf8("ثالث")};
    LogViewer v(lines);
    QTableWidget* t = table(v);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->wordWrap());
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->columnCount(), 1);
    for (int i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(t->item(i, 0));
        EXPECT_EQ(t->item(i, 0)->text(), lines.at(i));
    }
    EXPECT_EQ(v.windowTitle(), QStringLiteral("LogViewer"));
    EXPECT_EQ(v.parent(), nullptr);

    lines << QStringLiteral("later");
    EXPECT_EQ(t->rowCount(), 3);
    // Reloading reads the list afresh and leaves no stale rows.
    lines = QStringList{QStringLiteral("only")};
    // The return value is the number of rows loaded; the table shrinks from three to one.
    EXPECT_EQ(v.loadLines(), 1);
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("only"));
}

TEST(LogViewer, EmptyListGivesNoRowsAndOneColumn)
{
    testutil::ensureWidgetApp();
    QStringList lines;
    LogViewer v(lines);
    EXPECT_EQ(v.loadLines(), 0);
    EXPECT_EQ(table(v)->rowCount(), 0);
    EXPECT_EQ(table(v)->columnCount(), 1);
}

} // namespace
