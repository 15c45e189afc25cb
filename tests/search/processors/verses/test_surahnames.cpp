/*
 * Checks that the surah name table is indexed directly by surah number, with 0 holding the entry
 * for all surahs and an empty name outside 0 to 114, and that simultaneous first uses from pool
 * threads end up with one shared table.
 */
#include "search/tables/surahnamestable.h"

#include <QtConcurrent>

#include <gtest/gtest.h>

TEST(SurahNames, IndexIsTheSurahNumber)
{
    const SurahNamesTable& t = SurahNamesTable::instance();
    EXPECT_EQ(t.count(), 115);
    const QList<QPair<int, QString>> cases = {
        {0, QStringLiteral("كل السور")}, {1, QStringLiteral("الفاتحة")}, {2, QStringLiteral("البقرة")},
        {9, QStringLiteral("التوبة")},   {38, QStringLiteral("ص")},       {50, QStringLiteral("ق")},
        {96, QStringLiteral("العلق")},   {112, QStringLiteral("الإخلاص")}, {114, QStringLiteral("الناس")},
        {115, QString()},                {-1, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.nameAt(c.first), c.second) << c.first;
    // Stored without harakat.
    for (int i = 0; i < t.count(); ++i)
        for (QChar ch : t.nameAt(i))
            EXPECT_FALSE(ch.unicode() >= 0x064B && ch.unicode() <= 0x0652) << qPrintable(t.nameAt(i));
}

TEST(SurahNames, FirstUseFromManyThreadsGivesOneTable)
{
    QList<QFuture<quintptr>> runs;
    // The address is returned as an integer, so the results can be compared with the address the
    // main thread sees.
    for (int i = 0; i < 8; ++i)
        runs << QtConcurrent::run([] { return quintptr(&SurahNamesTable::instance()); });
    for (QFuture<quintptr>& f : runs)
        EXPECT_EQ(f.result(), quintptr(&SurahNamesTable::instance()));
}
