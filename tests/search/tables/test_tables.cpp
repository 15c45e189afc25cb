// The index-kind and surah-name tables: their entries, and one table however many threads ask first.
#include "search/tables/indexkindstable.h"
#include "search/tables/surahnamestable.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QThread>
#include <QtConcurrent>
#include <memory>
#include <vector>

namespace {

TEST(IndexKindsTable, PositionsKeysAndTitlesAtTheEnds)
{
    // Each expected title and key is written out rather than read back from the table, so a
    // shifted or reordered entry shows up here. The keys at 4 and 5 are neighbours, which catches
    // two swapped rows.
    const IndexKindsTable& t = IndexKindsTable::instance();
    EXPECT_EQ(t.count(), 16);
    EXPECT_EQ(t.titleAt(0), QStringLiteral("النص"));
    EXPECT_EQ(t.titleAt(15), QStringLiteral("الآيات"));
    EXPECT_EQ(t.keyAt(4), QStringLiteral("margins"));
    EXPECT_EQ(t.keyAt(5), QStringLiteral("chains"));
    EXPECT_EQ(t.indexOf(QStringLiteral("verses")), 15);
    EXPECT_EQ(t.titleOf(QStringLiteral("garh")), QStringLiteral("الجرح والتعديل"));
    // "contents" names the kind; the panel writes "content", which is no key.
    EXPECT_EQ(t.indexOf(QStringLiteral("contents")), 2);
    EXPECT_EQ(t.titleAt(1), QStringLiteral("الأحاديث القدسية"));
}

TEST(IndexKindsTable, OutOfRangeAndUnknownKeys)
{
    const IndexKindsTable& t = IndexKindsTable::instance();
    // Positions run from 0 to 15, so -1 and 16 are the nearest misses on either side. A bad
    // position has to give an empty string, not an out-of-bounds read.
    for (int position : {-1, 16, 1000}) {
        EXPECT_TRUE(t.titleAt(position).isEmpty()) << position;
        EXPECT_TRUE(t.keyAt(position).isEmpty()) << position;
    }
    // Keys are compared whole and with case: "Text" and "text " both miss although "text" is a
    // key. An unknown key gives -1 from indexOf and an empty title from titleOf.
    for (const char* key : {"content", "Text", "", "text "}) {
        EXPECT_EQ(t.indexOf(QString::fromUtf8(key)), -1) << key;
        EXPECT_TRUE(t.titleOf(QString::fromUtf8(key)).isEmpty()) << key;
    }
}

TEST(IndexKindsTable, KeysAndTitlesBelongTogether)
{
    const IndexKindsTable& t = IndexKindsTable::instance();
    QSet<QString> keys, titles;
    for (int i = 0; i < 16; ++i) {
        const QString key = t.keyAt(i);
        // An empty key would make the lookups below meaningless, so the test stops here instead of
        // carrying on.
        ASSERT_FALSE(key.isEmpty()) << i;
        EXPECT_NE(key, t.titleAt(i)) << i;
        EXPECT_EQ(t.indexOf(key), i) << key.toStdString();
        EXPECT_EQ(t.titleOf(key), t.titleAt(i)) << key.toStdString();
        keys.insert(key);
        titles.insert(t.titleAt(i));
    }
    // A set drops duplicates, so 16 members after 16 inserts proves that no key and no title
    // occurs twice. A repeated key would make indexOf ambiguous.
    EXPECT_EQ(keys.size(), 16);
    EXPECT_EQ(titles.size(), 16);
    EXPECT_EQ(t.keyAt(IndexKindsTable::Garh), QStringLiteral("garh"));
    EXPECT_EQ(t.keyAt(IndexKindsTable::StrangeWords), QStringLiteral("strange-words"));
}

TEST(IndexKindsTable, FillsOnceHoweverOftenAndFromWhateverThread)
{
    // A table built directly starts empty and answers as it does for unknown entries until fill()
    // runs, while instance() is used above without any such call.
    IndexKindsTable fresh;
    EXPECT_EQ(fresh.count(), 0);
    EXPECT_TRUE(fresh.titleAt(0).isEmpty());
    EXPECT_EQ(fresh.indexOf(QStringLiteral("text")), -1);

    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(QThread::create([&fresh] {
            // Eight threads times 50 calls make 400 fills of one object. If fill() appended each
            // time, or two threads filled together, the count below would pass 16.
            for (int n = 0; n < 50; ++n)
                fresh.fill();
        }));
    for (auto& th : threads)
        th->start();
    // The threads hold a reference to fresh, so its contents are read only after every one of them
    // has finished.
    for (auto& th : threads)
        th->wait();
    fresh.fill();
    EXPECT_EQ(fresh.count(), 16);
    EXPECT_TRUE(fresh.keyAt(16).isEmpty());
    EXPECT_EQ(fresh.keyAt(15), QStringLiteral("verses"));

    for (int i = 0; i < 5; ++i)
        IndexKindsTable::instance().fill();
    EXPECT_EQ(IndexKindsTable::instance().count(), 16);
    EXPECT_EQ(&IndexKindsTable::instance(), &IndexKindsTable::instance());
}

TEST(SurahNamesTable, EntriesByIndex)
{
    // The index is the surah's number; 0 stands for all of them.
    const SurahNamesTable& t = SurahNamesTable::instance();
    // Entries 0 to 114 make 115, so 114 is the last valid index and 115 itself already reads as
    // empty.
    EXPECT_EQ(t.count(), 115);
    struct Case {
        int index;
        const char* name;
    };
    const Case cases[] = {
        {0, "كل السور"}, {1, "الفاتحة"}, {2, "البقرة"}, {3, "آل عمران"},  {9, "التوبة"},  {36, "يس"},
        {38, "ص"},       {50, "ق"},      {96, "العلق"}, {112, "الإخلاص"}, {114, "الناس"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.nameAt(c.index), QString::fromUtf8(c.name)) << c.index;
    EXPECT_TRUE(t.nameAt(115).isEmpty());
    EXPECT_TRUE(t.nameAt(-1).isEmpty());
}

TEST(SurahNamesTable, NamesAreDistinctAndCarryNoHarakat)
{
    const SurahNamesTable& t = SurahNamesTable::instance();
    QSet<QString> seen;
    for (int i = 0; i < t.count(); ++i) {
        const QString name = t.nameAt(i);
        ASSERT_FALSE(name.isEmpty()) << i;
        // U+064B to U+0652 are the Arabic vowel and doubling marks; a single shadda (U+0651) in a
        // name would fail the test for that index.
        for (QChar c : name)
            EXPECT_FALSE(c.unicode() >= 0x064B && c.unicode() <= 0x0652) << i;
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), 115);
}

TEST(SurahNamesTable, OneTableAcrossThreads)
{
    const SurahNamesTable* seen[4] = {};
    std::vector<std::unique_ptr<QThread>> threads;
    // Each thread writes only its own slot, so the array needs no lock; i is captured by value
    // because the loop changes it while the threads are running.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(QThread::create([&seen, i] { seen[i] = &SurahNamesTable::instance(); }));
    for (auto& th : threads)
        th->start();
    for (auto& th : threads)
        th->wait();
    for (const SurahNamesTable* p : seen)
        EXPECT_EQ(p, &SurahNamesTable::instance());
}

TEST(SurahNamesTable, FirstUseFromManyThreadsGivesOneTable)
{
    // The address travels through the future as an integer, and result() blocks until its run is
    // done, so no extra wait is needed.
    QList<QFuture<quintptr>> runs;
    for (int i = 0; i < 8; ++i)
        runs << QtConcurrent::run([] { return quintptr(&SurahNamesTable::instance()); });
    for (QFuture<quintptr>& f : runs)
        EXPECT_EQ(f.result(), quintptr(&SurahNamesTable::instance()));
}

} // namespace
