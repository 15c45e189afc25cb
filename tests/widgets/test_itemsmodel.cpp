// The list model of the pick lists: what its filter keeps, and its rows and headers.
#include "widgets/itemsmodel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

const QStringList kHeaders = {QStringLiteral("الاسم"), QStringLiteral("العدد")};
// Rows 0 and 1 differ in the case of "abu", and row 3 holds "ab" but not "abu", so each filter
// below separates them.
const QList<QStringList> kRows = {
    {QStringLiteral("abu bakr"), "3"},
    {QStringLiteral("Abu Huraira"), "7"},
    {QStringLiteral("umar"), "2"},
    {QStringLiteral("ibn abbas"), "5"},
};

QStringList shownFirstColumn(const QAbstractItemModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, 0)).toString();
    return out;
}

TEST(ItemsModel, FilterKeepsCaseSensitiveSubstringMatchesOfTheFirstColumn)
{
    ItemsModel m(kHeaders, kRows);
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.columnCount(), 2);
    // Each setFilter call must give one pair of signals, even the last case, which shows the same
    // four rows as the one before.
    QSignalSpy before(&m, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy after(&m, &QAbstractItemModel::layoutChanged);

    struct Case {
        QStringList filter;
        QStringList shown;
    };
    // All cases run on one model, so each filter replaces the last: the full list returns after
    // "zzz" has emptied it. In {"a", "5"} all four names contain an "a", and the count column
    // leaves only row 3.
    const QList<Case> cases = {
        {{"abu"}, {"abu bakr"}}, // "Abu Huraira" differs in case
        {{"ab"}, {"abu bakr", "ibn abbas"}},
        {{"a", "5"}, {"ibn abbas"}}, // every given column must match
        {{"zzz"}, {}},               // nothing passes: empty, not everything
        {{}, {"abu bakr", "Abu Huraira", "umar", "ibn abbas"}},
        {{"", ""}, {"abu bakr", "Abu Huraira", "umar", "ibn abbas"}},
    };
    for (const Case& c : cases) {
        m.setFilter(c.filter);
        EXPECT_EQ(shownFirstColumn(m), c.shown) << c.filter.join('|').toStdString();
    }
    EXPECT_EQ(before.count(), cases.size());
    EXPECT_EQ(after.count(), cases.size());
    EXPECT_EQ(m.sourceRow(2), 2) << "no filter: the row itself";

    m.setFilter({"ab"});
    EXPECT_EQ(m.sourceRow(0), 0);
    // Shown rows 0 and 1 stand for source rows 0 and 3. The vertical header numbers the shown rows
    // from 1, so source row 3 is headed "2".
    EXPECT_EQ(m.sourceRow(1), 3);
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(m.headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), kHeaders.at(1));
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), QStringLiteral("5"));
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::EditRole).isValid());
}

} // namespace
