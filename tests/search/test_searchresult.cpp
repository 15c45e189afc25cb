/*
 * Checks the result table of a search: the shape of its data, its hits and cell texts, and its
 * serial id, along with the defaults of a few small result types and the labels of links. Data is
 * given as one array per column, and a row number picks the same position in each. Hits are asked
 * of the processor for the result's own kind, cell texts of the processor for the column's kind.
 * The fake processors log each request, so the number of log entries shows whether an answer was
 * cached.
 */
#include "fakeprocessor.h"
#include "core/digits.h"
#include "search/result/searchresult.h"

#include <gtest/gtest.h>

namespace {

// Every column gets the same title and the number 7; the "view" log entries checked further down
// end in that same 7.
Array<Ref<ColumnDefinition>> columns(std::initializer_list<const char*> types)
{
    Array<Ref<ColumnDefinition>> out(int(types.size()));
    int i = 0;
    for (const char* t : types)
        out[i++] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("c"), QString::fromUtf8(t), 7));
    return out;
}

// Each inner list is a column, not a row: {{1, 2}, {1, 2}, {3, 4}} makes two rows of three cells.
Array<Array<int>> cells(std::initializer_list<QVector<int>> cols)
{
    Array<Array<int>> out(int(cols.size()));
    int i = 0;
    for (const QVector<int>& c : cols)
        out[i++] = Array<int>(c);
    return out;
}

} // namespace

TEST(SearchResult, SetDataChecksTheShape)
{
    SearchResult r(nullptr, QStringLiteral("text"), columns({"text", "text", "text"}), Array<int>(0));
    const QueryTerms terms{{{QStringLiteral("_entityType"), QStringLiteral("text")}}};
    ASSERT_TRUE(r.setData(cells({{1, 2}, {1, 2}, {3, 4}}), terms, 0));
    EXPECT_EQ(r.rowCount(), 2);
    EXPECT_FALSE(r.setData(cells({{1}, {1}}), {}, 5));            // one array short
    EXPECT_FALSE(r.setData(cells({{1, 2}, {1, 2}, {3}}), {}, 5)); // lengths 2, 2, 1
    // Rejected data leaves the earlier state whole: terms and termIndex keep the values of the
    // first call, not the {} and 5 passed since.
    EXPECT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.terms, terms);
    EXPECT_EQ(r.termIndex, 0);

    SearchResult none(nullptr, QStringLiteral("text"), Array<Ref<ColumnDefinition>>(0), Array<int>(0));
    // With no columns there is no first array to take a length from, so no data is valid and means
    // zero rows.
    EXPECT_TRUE(none.setData(Array<Array<int>>(0), {}, 0));
    EXPECT_EQ(none.rowCount(), 0);
}

TEST(SearchResult, HitsOutsideTheTableOrWithoutProcessorAreNull)
{
    FakeHost host;
    FakeProcessor* p = host.add(QStringLiteral("chains"), {});
    SearchResult r(&host, QStringLiteral("chains"), columns({"text"}), Array<int>(0));
    EXPECT_TRUE(r.getHitText(0).isNull()); // no data yet
    r.setData(cells({{5, 6, 7}}), {}, 0);
    EXPECT_TRUE(r.getHitText(-1).isNull());
    EXPECT_TRUE(r.getHitText(3).isNull());
    // None of the three bad requests reached the processor; the row is checked first.
    EXPECT_TRUE(host.log.calls.isEmpty());

    Ref<HitMarks> hit = r.getHitText(1);
    ASSERT_FALSE(hit.isNull());
    EXPECT_EQ(hit->textNumber, 6);
    EXPECT_TRUE(r.getHitText(1) == hit); // cached: asked once
    EXPECT_EQ(host.log.calls, QStringList{"hit chains 1"});

    p->giveHits = false; // a null answer is not kept
    r.getHitText(2);
    r.getHitText(2);
    EXPECT_EQ(host.log.calls.count("hit chains 2"), 2);

    // The column kind chains does have a processor, but the result's kind garh has none, and hits
    // depend on the latter.
    SearchResult orphan(&host, QStringLiteral("garh"), columns({"chains"}), Array<int>(0));
    orphan.setData(cells({{5}}), {}, 0);
    EXPECT_TRUE(orphan.getHitText(0).isNull());
}

TEST(SearchResult, CellsComeFromTheColumnsProcessorAndSlowOnesAreKept)
{
    FakeHost host;
    FakeProcessor* text = host.add(QStringLiteral("text"), {});
    FakeProcessor* slow = host.add(QStringLiteral("verses"), {});
    // The delay is long enough for the result to count this cell as slow and keep its text; the
    // text processor has no delay and is asked again each time.
    slow->viewDelayMs = 25;
    SearchResult r(&host, QStringLiteral("chains"), columns({"text", "verses", "places"}), Array<int>(0));
    r.setData(cells({{11, 12}, {21, 22}, {31, 32}}), {}, 0);

    // The arguments are row, then column, while the log entry puts the column first: cell (1, 0)
    // appears as "0 1".
    EXPECT_EQ(r.getViewText(1, 0).parts, QStringList{"12"});
    EXPECT_EQ(r.getViewText(1, 0).parts, QStringList{"12"});
    EXPECT_EQ(host.log.calls.count("view text 0 1 7"), 2); // fast: produced every time

    EXPECT_EQ(r.getViewText(0, 1).parts, QStringList{"21"});
    EXPECT_EQ(r.getViewText(0, 1).parts, QStringList{"21"});
    EXPECT_EQ(host.log.calls.count("view verses 1 0 7"), 1); // slow: kept

    // No processor for the column's kind, even though the result's own exists.
    host.add(QStringLiteral("chains"), {});
    EXPECT_TRUE(r.getViewText(0, 2).isEmpty());
    // Valid rows are 0 and 1 and valid columns 0 to 2, so each pair is just one step outside on
    // one side.
    for (auto rc : {QPair<int, int>(-1, 0), QPair<int, int>(2, 0), QPair<int, int>(0, 3), QPair<int, int>(0, -1)})
        EXPECT_TRUE(r.getViewText(rc.first, rc.second).isEmpty());
    (void)text;
}

TEST(SearchResult, SerialIdsFollowFirstRequest)
{
    SearchResult a(nullptr, QStringLiteral("text"), Array<Ref<ColumnDefinition>>(0), Array<int>(0));
    SearchResult b(nullptr, QStringLiteral("text"), Array<Ref<ColumnDefinition>>(0), Array<int>(0));
    EXPECT_EQ(a.serialId, 0);
    // Ids are handed out on request: b is asked first and gets the smaller one although a was
    // built first. Until then serialId stays 0, so 0 never is a real id here.
    const qint32 sb = b.getSerialId();
    const qint32 sa = a.getSerialId();
    EXPECT_GT(sb, 0);
    EXPECT_LT(sb, sa);
    EXPECT_EQ(a.getSerialId(), sa);
}

TEST(SearchResultRecord, DefaultsAreNull)
{
    SearchResultRecord record;
    EXPECT_TRUE(record.isNull);
    EXPECT_TRUE(record.domain.isNull);
    EXPECT_TRUE(record.domain.scope.isNull());
    EXPECT_TRUE(record.isVisible);
}

TEST(HitMarksAndLabels, ConstructedEmptyAndLinkLabels)
{
    HitMarks m(QStringLiteral("chains"), 4);
    EXPECT_TRUE(m.markValues.isEmpty() && m.markOffsets.isEmpty() && m.markRanges.isEmpty());

    // The labels use the digits of the default locale. That setting holds for the whole process,
    // so it is put to the C locale at the end, or later tests would see Arabic digits.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString lam(QChar(0x0644));
    // The number after the lam is replaced, not appended: "12ل3" with 2 gives 12ل2. A second
    // argument of 0 leaves the lam and number out, and a number of 0 leaves the lam bare.
    EXPECT_EQ(connectionLabel(QStringLiteral("12") + lam + QStringLiteral("3"), 1, 2), QStringLiteral("١٢ل٢"));
    EXPECT_EQ(connectionLabel(QStringLiteral("12"), 0, 5), QStringLiteral("١٢"));
    EXPECT_EQ(connectionLabel(QStringLiteral("12"), 1, 0), QStringLiteral("١٢ل"));
    QLocale::setDefault(QLocale::c());
}
