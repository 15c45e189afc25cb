// The connections processor over two takhrij books, eight connection orders
// (attachments among them, one without a book record, one without a record at
// all) and four texts in the reading order 20, 10, 30, 40.
#include "versesfixture.h"

#include "query/engine/indexer.h"
#include "search/processors/verses/connectionsprocessor.h"
#include "search/result/searchresult.h"
#include "storage/cache/connectionscache.h"

#include <QLocale>

#include "tests/testutil/testdata.h"

#include <gtest/gtest.h>

namespace {

// Orders 1 and 2 belong to book 1, orders 3 to 6 to book 2, and order 7 names book 9, which has no
// row. Orders 4, 5 and 6 are attached, with attachment numbers 0, 1 and 2. Order 8 appears only in
// the indexer.
const char kSchema[] =
    "create table dtConnectionIndex (IndexID integer, Title text, IndexName text);"
    "insert into dtConnectionIndex values (1, 'tuhfa', 'تحفة الأشراف');"
    "insert into dtConnectionIndex values (2, 'agreed', 'المتفق عليه');"
    "create table dtConnections (connOrder integer, IndexID integer, ConnID text, isAttached integer, "
    "attachmentNumber integer, TextNumber integer);"
    "insert into dtConnections values (1, 1, '10612', 0, 0, 10);"
    "insert into dtConnections values (2, 1, '77', 0, 0, 10);"
    "insert into dtConnections values (3, 2, '4', 0, 0, 10);"
    "insert into dtConnections values (4, 2, '4ل', 1, 0, 20);"
    "insert into dtConnections values (5, 2, '6ل1', 1, 1, 30);"
    "insert into dtConnections values (6, 2, '6ل2', 1, 2, 40);"
    "insert into dtConnections values (7, 9, '5', 0, 0, 10)";

// Each test gets its own host, loaded cache and processor. The cache supplies the book and label
// of an order, the indexer supplies its links to texts, and both have to use the same order
// numbers.
class ConnectionsTest : public ::testing::Test {
protected:
    ConnectionsTest() : host(QString::fromUtf8(kSchema)) {}

    void SetUp() override
    {
        // The default locale belongs to the whole process, so it is saved before the switch and
        // put back in TearDown.
        previousLocale = QLocale();
        // As the viewer sets it: Arabic digits, no group separators.
        testutil::useArabicLocale();
        const Ref<Indexer>& ix = host.indexer;
        // Text 20 stands before 10, which lets the tests tell reading order from numeric order.
        addEntity(ix, QStringLiteral("text"), {20, 10, 30, 40});
        addEntity(ix, QStringLiteral("connections"), {1, 2, 3, 4, 5, 6, 7, 8});
        // The same eleven pairs follow below in the other direction. A link changed in one
        // relation has to be changed in the other, or searches by text and by order would
        // disagree.
        addRelation(
            ix, QStringLiteral("text-connections"), QStringLiteral("text"), QStringLiteral("connections"),
            {{20, 1}, {20, 4}, {10, 1}, {10, 2}, {10, 3}, {10, 7}, {10, 8}, {30, 1}, {30, 5}, {40, 3}, {40, 6}});
        // Registered under the empty name; targets in reading order.
        addRelation(
            ix, QString(), QStringLiteral("connections"), QStringLiteral("text"),
            {{1, 20}, {1, 10}, {1, 30}, {2, 10}, {3, 10}, {3, 40}, {4, 20}, {5, 30}, {6, 40}, {7, 10}, {8, 10}});
        host.referenceIds = {1, 2};
        // Hadith number 5 exists in both references, as text 10 in the first and text 30 in the
        // second; number 7 exists only in the first, as text 20.
        host.hadithTexts = {{{1, 5}, 10}, {{2, 5}, 30}, {{1, 7}, 20}};
        host.connections = Ref<ConnectionsCache>(new ConnectionsCache(&host));
        ASSERT_TRUE(host.connections->loadItems());
        processor = Ref<ConnectionsProcessor>(new ConnectionsProcessor(&host, &host, QStringLiteral("connections"), 5));
    }

    void TearDown() override { QLocale::setDefault(previousLocale); }

    static QueryTerm term(const QList<QPair<QString, QString>>& pairs)
    {
        QueryTerm t{{QStringLiteral("_entityType"), QStringLiteral("connections")}};
        for (const auto& p : pairs)
            t.insert(p.first, p.second);
        return t;
    }

    // Declared before the processor, which is built with pointers to it, so the host is destroyed
    // last.
    FixtureHost host;
    Ref<ConnectionsProcessor> processor;
    QLocale previousLocale;
};

const QString H = QStringLiteral("hadithNo"), C = QStringLiteral("connID"), B = QStringLiteral("connIndex"),
              A = QStringLiteral("supplement");

// Each case runs twice, through the overload that also returns the orders and through the one that
// returns texts only, and both must find the same texts.
TEST_F(ConnectionsTest, TermsSelectTextsAndOrders)
{
    struct Case {
        // The first pair also serves as the label of a failing case, so cases that differ only in
        // a later key print the same label.
        QList<QPair<QString, QString>> keys;
        std::set<int> texts;
        std::set<int> orders;
    };
    // Hadith number 5 finds texts 10 and 30; text 10 brings orders 1, 2, 3, 7, 8 and text 30
    // brings 1 and 5. Book 2 keeps both texts, through orders 3 and 5, without trimming the
    // orders. A link number must match the whole label, so "4" finds order 3 but not the attached
    // order 4. An empty one matches each order that has a record, which leaves out order 8.
    const QList<Case> cases = {
        {{{H, "5"}}, {10, 30}, {1, 2, 3, 5, 7, 8}},
        {{{H, "5"}, {B, "all"}}, {10, 30}, {1, 2, 3, 5, 7, 8}},
        // The book decides which texts count; their orders stay whole.
        {{{H, "5"}, {B, "2"}}, {10, 30}, {1, 2, 3, 5, 7, 8}},
        {{{H, "7"}, {B, "2"}}, {20}, {1, 4}},
        {{{H, "7"}, {B, "1"}}, {20}, {1, 4}},
        {{{H, "5"}, {B, "3"}}, {}, {}},
        {{{H, QStringLiteral("٥")}}, {10, 30}, {1, 2, 3, 5, 7, 8}},
        {{{H, "9"}}, {}, {}},
        // Both keys: the hadith number wins.
        {{{H, "7"}, {C, "4"}}, {20}, {1, 4}},
        {{{C, "4"}}, {10, 40}, {3}},
        {{{C, QStringLiteral("4ل")}}, {20}, {4}},
        {{{C, "4"}, {B, "1"}}, {}, {}},
        {{{C, ""}, {B, "all"}}, {10, 20, 30, 40}, {1, 2, 3, 4, 5, 6, 7}},
        {{{C, ""}, {B, "2"}}, {10, 20, 30, 40}, {3, 4, 5, 6}},
        {{{C, ""}, {B, "ALL"}}, {}, {}},
        {{{C, QStringLiteral("6ل1")}, {A, "1"}}, {30}, {5}},
        {{{C, ""}, {A, "2"}}, {40}, {6}},
        {{{C, ""}, {A, ""}, {B, "1"}}, {10, 20, 30}, {1, 2}},
    };
    for (const Case& c : cases) {
        Ref<QueryResult> texts, orders;
        QString title;
        // The return value is invalid even when nothing matches. An empty match shows in the
        // results, which are set but hold no members, whereas a term without either key leaves
        // them null.
        EXPECT_FALSE(processor->query(term(c.keys), texts, orders, title).isValid());
        const QString label = c.keys.first().first + "=" + c.keys.first().second;
        ASSERT_FALSE(texts.isNull()) << qPrintable(label);
        ASSERT_FALSE(orders.isNull()) << qPrintable(label);
        EXPECT_EQ(members(texts), c.texts) << qPrintable(label);
        EXPECT_EQ(members(orders), c.orders) << qPrintable(label);
        EXPECT_EQ(texts->entity->name, QStringLiteral("text"));
        EXPECT_EQ(orders->entity->name, QStringLiteral("connections"));
        Ref<QueryResult> only;
        processor->query(term(c.keys), only, title);
        EXPECT_EQ(members(only), c.texts) << qPrintable(label);
    }
}

TEST_F(ConnectionsTest, SupplementFiltersAreLogged)
{
    // A missing or empty supplement gives -1 twice, meaning no filter. Other text asks for
    // attached orders, and text that is not a number, such as "x", is read as attachment number 0.
    const QList<QPair<QList<QPair<QString, QString>>, QString>> cases = {
        {{{C, "4"}}, QStringLiteral("isAttached: -1, attNo: -1")},
        {{{C, "4"}, {A, ""}}, QStringLiteral("isAttached: -1, attNo: -1")},
        {{{C, "4"}, {A, "2"}}, QStringLiteral("isAttached: 1, attNo: 2")},
        {{{C, "4"}, {A, "x"}}, QStringLiteral("isAttached: 1, attNo: 0")},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so a line logged by an earlier one cannot satisfy the
        // check.
        LogCapture log;
        Ref<QueryResult> texts;
        QString title;
        processor->query(term(c.first), texts, title);
        EXPECT_TRUE(log.text().contains(c.second)) << qPrintable(log.text());
    }
    // A search by hadith number does not use the supplement filter, so its log has no such line.
    LogCapture log;
    Ref<QueryResult> texts;
    QString title;
    processor->query(term({{H, "5"}}), texts, title);
    EXPECT_FALSE(log.text().contains(QStringLiteral("isAttached")));
}

TEST_F(ConnectionsTest, TermWithoutEitherKeyGivesNothing)
{
    Ref<QueryResult> texts, orders;
    // The term below carries a queryTitle, yet this value must survive: without a hadith or link
    // number the title is not taken over either.
    QString title = QStringLiteral("unchanged");
    EXPECT_FALSE(
        processor->query(term({{B, "1"}, {QStringLiteral("queryTitle"), "t"}}), texts, orders, title).isValid());
    EXPECT_TRUE(texts.isNull());
    EXPECT_TRUE(orders.isNull());
    EXPECT_EQ(title, QStringLiteral("unchanged"));
    Ref<SearchResult> result;
    EXPECT_FALSE(processor->getSearchResult({term({})}, 0, Ref<QueryResult>(), result, title).isValid());
    EXPECT_TRUE(result.isNull());

    // With a link number present, the same queryTitle does reach the caller.
    EXPECT_FALSE(
        processor->query(term({{C, "4"}, {QStringLiteral("queryTitle"), "t"}}), texts, orders, title).isValid());
    EXPECT_EQ(title, QStringLiteral("t"));
}

TEST_F(ConnectionsTest, ResultRowsByTextOrByOrder)
{
    Ref<SearchResult> result;
    QString title;
    // Hadith number: each found text with every connection of it.
    const QueryTerms byHadith{term({{H, "5"}, {B, "2"}})};
    EXPECT_FALSE(processor->getSearchResult(byHadith, 0, Ref<QueryResult>(), result, title).isValid());
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result->entityType, QStringLiteral("connections"));
    ASSERT_EQ(result->columnCount(), 3);
    const QStringList titles{QStringLiteral("كتاب التخريج"), QStringLiteral("رقم الربط"), QStringLiteral("الموطن")};
    const QStringList types{QStringLiteral("connections"), QStringLiteral("connections"), QStringLiteral("text")};
    const QList<int> kinds{1, 2, 1};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(result->columns[c]->title, titles.at(c));
        EXPECT_EQ(result->columns[c]->entityType, types.at(c));
        EXPECT_EQ(result->columns[c]->kind, kinds.at(c));
    }
    // Rows are pairs of order and text: five for text 10, then two for text 30. Order 1 is linked
    // to both and so appears twice. Orders outside book 2 stay, because the book only chose the
    // texts.
    EXPECT_EQ(column(result->data, 0), (QList<int>{1, 2, 3, 7, 8, 1, 5}));
    // The first two columns hold the same order number; column 0 with kind 1 shows its book,
    // column 1 with kind 2 its label.
    EXPECT_EQ(column(result->data, 1), column(result->data, 0));
    EXPECT_EQ(column(result->data, 2), (QList<int>{10, 10, 10, 10, 10, 30, 30}));
    EXPECT_EQ(result->terms, byHadith);

    // Link number: each order with its texts, inside the restriction.
    Ref<QueryResult> scope = host.indexer->createEmptyResult(QStringLiteral("text"));
    scope->addList({10, 40});
    processor->getSearchResult({term({{C, ""}})}, 0, scope, result, title);
    // Orders 4 and 5 drop out, as their only texts, 20 and 30, are outside the restriction. Order
    // 1 keeps just text 10 of its three, while order 3 keeps both of its texts.
    EXPECT_EQ(column(result->data, 0), (QList<int>{1, 2, 3, 3, 6, 7}));
    EXPECT_EQ(column(result->data, 2), (QList<int>{10, 10, 10, 40, 40, 10}));

    // A hadith number that is not found still gives a result, with no rows.
    processor->getSearchResult({term({{H, "9"}})}, 0, Ref<QueryResult>(), result, title);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result->rowCount(), 0);
}

TEST_F(ConnectionsTest, CellsAndHits)
{
    Ref<SearchResult> result;
    QString title;
    processor->getSearchResult({term({{C, ""}})}, 0, Ref<QueryResult>(), result, title);
    // Rows: orders 1 1 1 2 3 3 4 5 6 7.
    ASSERT_EQ(column(result->data, 0), (QList<int>{1, 1, 1, 2, 3, 3, 4, 5, 6, 7}));
    // Each tuple holds column, row, kind and expected text. Row 4 is order 3, hence the title of
    // book 2. Labels are stored with Western digits and shown with Arabic ones: 10612 becomes
    // ١٠٦١٢, without a group separator.
    const QList<std::tuple<int, int, int, QString>> cells = {
        {0, 0, 1, QStringLiteral("تحفة الأشراف")},
        {1, 0, 2, QStringLiteral("١٠٦١٢")},
        {0, 4, 1, QStringLiteral("المتفق عليه")},
        {1, 6, 2, QStringLiteral("٤ل")},
        {1, 7, 2, QStringLiteral("٦ل١")},
        {0, 9, 1, QString()}, // order 7 names no book
        {1, 9, 2, QStringLiteral("٥")},
    };
    for (const auto& c : cells) {
        const HighlightedString cell = processor->getViewText(result, std::get<0>(c), std::get<1>(c), std::get<2>(c));
        // One part is expected in each case, even for order 7, where that part is an empty string.
        EXPECT_EQ(cell.parts, QStringList{std::get<3>(c)}) << std::get<1>(c);
        EXPECT_EQ(cell.marks.size(), 0);
    }
    // An unknown kind and a row past the end both give an empty cell.
    EXPECT_TRUE(processor->getViewText(result, 0, 0, 3).isEmpty());
    EXPECT_TRUE(processor->getViewText(result, 0, 99, 1).isEmpty());

    // Row 4 is the first of the two rows of order 3, so the hit opens text 10. It carries no
    // marks, since a link has no matched words to highlight.
    const Ref<HitMarks> hits = processor->getHitText(result, 4);
    ASSERT_FALSE(hits.isNull());
    EXPECT_EQ(hits->textNumber, 10);
    EXPECT_EQ(hits->entityType, QStringLiteral("connections"));
    EXPECT_TRUE(hits->markValues.isEmpty() && hits->markOffsets.isEmpty() && hits->markRanges.isEmpty());
    EXPECT_TRUE(processor->getHitText(result, 99).isNull());
}

TEST_F(ConnectionsTest, TextConnectionsTableShowsBookAndLabelOncePerRun)
{
    const Ref<TextConnectionsTable> t = processor->getTextConnections(10);
    ASSERT_FALSE(t.isNull());
    EXPECT_EQ(t->columnTitles,
              (QStringList{QStringLiteral("كتاب التخريج"), QStringLiteral("رقم الربط"), QStringLiteral("الموطن")}));
    // Orders 7 (no book) and 8 (no record) give no rows.
    EXPECT_EQ(t->connOrders, (QList<int>{1, 2, 3}));
    // The rows of order i run from groupStarts[i] up to, but not including, groupStarts[i + 1];
    // the last entry is the row count. Order 1 has rows 0 to 2, order 2 has row 3, and order 3 has
    // rows 4 and 5.
    EXPECT_EQ(t->groupStarts, (QList<int>{0, 3, 4, 6}));
    EXPECT_EQ(t->rowTexts, (QList<int>{20, 10, 30, 10, 10, 40}));
    const QString tuhfa = QStringLiteral("تحفة الأشراف"), agreed = QStringLiteral("المتفق عليه");
    // A book title is shown only where the book changes, and a label only on the first row of its
    // order. Row 3 therefore has a new label but no title, as orders 1 and 2 share a book.
    const QList<QStringList> rows = {
        {tuhfa, QStringLiteral("١٠٦١٢"), "title 20"},
        {"", "", "title 10"},
        {"", "", "title 30"},
        {"", QStringLiteral("٧٧"), "title 10"},
        {agreed, QStringLiteral("٤"), "title 10"},
        {"", "", "title 40"},
    };
    EXPECT_EQ(t->columnValues, rows);

    const Ref<TextConnectionsTable> none = processor->getTextConnections(99);
    ASSERT_FALSE(none.isNull());
    EXPECT_TRUE(none->connOrders.isEmpty());
    // Even a table without orders keeps the closing entry, so the count of starts is one more than
    // the count of orders.
    EXPECT_EQ(none->groupStarts, QList<int>{0});

    Ref<MarksListInfo> info(new MarksListInfo);
    // The given sequence is kept, not sorted, so book 2 comes before book 1 here. Order 8 has no
    // record and adds no rows.
    info->entityIds = {3, 1, 8};
    EXPECT_TRUE(processor->getEntitiesInfo(10, Ref<TextData>(), info));
    EXPECT_EQ(info->columnTitles, t->columnTitles);
    const QList<QStringList> infoRows = {
        {agreed, QStringLiteral("٤"), "title 10"},
        {"", "", "title 40"},
        {tuhfa, QStringLiteral("١٠٦١٢"), "title 20"},
        {"", "", "title 10"},
        {"", "", "title 30"},
    };
    EXPECT_EQ(info->columnValues, infoRows);
    EXPECT_TRUE(info->labelColumns.isEmpty());
}

TEST_F(ConnectionsTest, UnloadedCacheGivesEmptyAnswers)
{
    // The processor was built while the loaded cache was in place. The empty answers below rely on
    // it asking the host for the cache at each query and not holding on to the first one.
    host.connections = Ref<ConnectionsCache>(new ConnectionsCache(&host)); // never loaded
    LogCapture log;
    Ref<QueryResult> texts, orders;
    QString title;
    processor->query(term({{C, "4"}}), texts, orders, title);
    EXPECT_TRUE(members(texts).empty());
    EXPECT_TRUE(members(orders).empty());
    // The book restriction needs the cache to know the book of an order, so even a hadith number
    // the host can resolve finds no texts.
    processor->query(term({{H, "5"}, {B, "2"}}), texts, orders, title);
    EXPECT_TRUE(members(texts).empty());
    EXPECT_TRUE(processor->getTextConnections(10)->connOrders.isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("_isLoaded = false !!!")));
    EXPECT_TRUE(processor->backgroundLoad());
}

} // namespace
