/*
 * Tests two processors that reshape full-text hits, and the creators that build them, over a fake
 * host and a fake engine. For the content index the engine's records are nodes, and the
 * content-text relation turns a hit node into its first text, so that restrictions can be given as
 * texts. For the sacred texts an ordinary text processor answers, and its hits are cut down to a
 * shared set that a host job fills late. Both answers are numbers of the "text" entity, and the
 * parsed query comes back as the returned QVariant.
 */
#include "textfakes.h"

#include "search/processors/text/contentindexprocessor.h"
#include "search/processors/text/sacredtextprocessor.h"
#include "search/processors/text/textcreators.h"
#include "search/processors/text/textprocessor.h"
#include "search/result/searchresult.h"

#include <gtest/gtest.h>

namespace {

QueryTerm term(const QString& entityType, const QString& words)
{
    return {{QStringLiteral("_entityType"), entityType}, {QStringLiteral("searchString"), words}};
}

QList<int> list(const Array<int>& a)
{
    QList<int> out;
    for (int i = 0; i < a.size(); ++i)
        out << a[i];
    return out;
}

// Nodes 500..503 of the content entity; 500 holds texts 4 and 5, 501 holds 9,
// 502 holds nothing, 503 holds 12.
void addContentText(FakeTextHost& host)
{
    // The last array says where each node's texts start in the array before it. Starts 0, 2 and 3
    // give node 500 the slice 4, 5, node 501 the single 9 and node 503 the rest, 12. Node 502 is
    // missing from the node array, which is how it comes to have no texts.
    const Ref<Entity> content = host.indexer->getEntity(QStringLiteral("content"));
    const Ref<Entity> text = host.indexer->getEntity(QStringLiteral("text"));
    host.indexer->addRelation(QStringLiteral("content-text"), content, text, Array<int>(QVector<int>{500, 501, 503}),
                              Array<int>(QVector<int>{4, 5, 9, 12}), Array<int>(QVector<int>{0, 2, 3}));
    host.addText(4, 1, 500);
    host.addText(5, 1, 500);
    host.addText(9, 1, 501);
    host.addText(12, 2, 503);
}

} // namespace

TEST(ContentIndexProcessor, MatchingNodesAnswerWithTheirFirstText)
{
    FakeTextHost host;
    addContentText(host);
    // The processor takes ownership of this raw pointer, so the test must not delete it and may
    // use it only while p lives.
    auto* engine = new FakeEngine;
    engine->loadableBooks = {1, 2};
    // addRecord answers with the engine's own record number, and hits are listed by those numbers,
    // not by node numbers.
    const int n500 = engine->addRecord(1, 500, 3, {1});
    const int n501 = engine->addRecord(1, 501, 3, {1});
    const int n502 = engine->addRecord(1, 502, 3, {1});
    engine->hits = {{1, {n500, n501, n502}}};
    ContentIndexProcessor p(&host, &host, QStringLiteral("content"), 2, QStringLiteral("content-text"), engine);
    EXPECT_EQ(engine->calls.first(), QStringLiteral("init /data/collections/content/dic"));

    Ref<QueryResult> r;
    QString title;
    const QVariant answer = p.query(term(QStringLiteral("content"), QStringLiteral("الإيمان")), r, title);
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r->entity->name, QStringLiteral("text"));
    // Node 500 gives 4 and node 501 gives 9. Text 5 also belongs to 500 but stays out, so a node
    // adds one text at most.
    EXPECT_EQ(list(r->toArray()), (QList<int>{4, 9})); // 502 has no texts
    EXPECT_TRUE(answer.canConvert<SSearchParameters*>());
    // The kinds table has no title for "content".
    EXPECT_EQ(title, QStringLiteral("فهرس  عن (الإيمان) بعض الكلمات ، متباعد ، كلمات جزئية"));
}

TEST(ContentIndexProcessor, ResultIsOneLocationColumnDrawnByThisProcessor)
{
    FakeTextHost host;
    addContentText(host);
    auto* engine = new FakeEngine;
    engine->loadableBooks = {1, 2};
    engine->hits = {{1, {engine->addRecord(1, 500, 3, {1}), engine->addRecord(1, 501, 3, {1})}},
                    {2, {engine->addRecord(2, 503, 3, {1})}}};
    ContentIndexProcessor p(&host, &host, QStringLiteral("content"), 2, QStringLiteral("content-text"), engine);

    // The restriction names texts, not nodes. The hit nodes 500, 501 and 503 become texts 4, 9 and
    // 12, and the scope then drops 4, so row 0 is text 9 and row 1 is text 12.
    Ref<QueryResult> scope = host.indexer->createEmptyResult(QStringLiteral("text"));
    scope->add(9);
    scope->add(12);
    QueryTerm t = term(QStringLiteral("content"), QStringLiteral("الإيمان"));
    t.insert(QStringLiteral("queryTitle"), QStringLiteral("الفهرس"));
    Ref<SearchResult> result;
    QString title;
    p.getSearchResult({t}, 0, scope, result, title);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(title, QStringLiteral("الفهرس"));
    EXPECT_EQ(result->entityType, QStringLiteral("content"));
    ASSERT_EQ(result->columnCount(), 1);
    EXPECT_EQ(result->columns[0]->title, QStringLiteral("الموطن"));
    EXPECT_EQ(result->columns[0]->entityType, QStringLiteral("content"));
    EXPECT_EQ(result->columns[0]->kind, 1);
    EXPECT_EQ(list(result->data[0]), (QList<int>{9, 12}));

    // The arguments after the result are column, row and column kind. Kind 1 is the location,
    // drawn as the text's title; kind 2 asks for a snippet.
    EXPECT_EQ(p.getViewText(result, 0, 1, 1).parts, QStringList{"title 12"});
    EXPECT_TRUE(p.getViewText(result, 0, 1, 2).isEmpty()); // no snippets of nodes
    const Ref<HitMarks> hits = p.getHitText(result, 1);
    ASSERT_FALSE(hits.isNull());
    EXPECT_EQ(hits->entityType, QStringLiteral("content"));
    EXPECT_EQ(hits->textNumber, 12);
    // The mark is the node that matched, 503, although the row's number is its text 12. With no
    // word ranges or offsets, the hit points at a node and not at words.
    EXPECT_EQ(hits->markValues, QVector<int>{503});
    EXPECT_TRUE(hits->markRanges.isEmpty());
    EXPECT_TRUE(hits->markOffsets.isEmpty());
}

namespace {

// A "text" processor whose hits are texts 3 (sacred), 7 and 20 (sacred); the
// sacred set is filled only when the text-record job is waited for.
struct SacredFixture {
    // The host comes first because members are destroyed in reverse order: both processors hold a
    // pointer to it and must go before it does.
    FakeTextHost host;
    FakeEngine* engine = new FakeEngine;
    Ref<QueryResult> sacred;
    Ref<EntityProcessor> text;
    std::unique_ptr<SacredTextProcessor> processor;

    SacredFixture()
    {
        // Text 7 is a hit outside the sacred set, and 30, added below, is in the set without being
        // a hit. A correct answer needs the intersection, so neither may show up.
        engine->loadableBooks = {1, 2};
        engine->hits = {{1, {engine->addRecord(1, 3, 10, {5}), engine->addRecord(1, 7, 4, {1})}},
                        {2, {engine->addRecord(2, 20, 4, {2})}}};
        host.addText(3, 1);
        host.addText(7, 1);
        host.addText(20, 2);
        sacred = host.indexer->createEmptyResult(QStringLiteral("text"));
        // The lambda captures this, so a fixture has to stay where it was built. The set starts
        // empty, and a processor that read it without waiting would find nothing.
        host.onWait = [this] {
            sacred->add(3);
            sacred->add(20);
            sacred->add(30);
        };
        text = Ref<EntityProcessor>(new TextProcessor(&host, &host, QStringLiteral("text"), 1, engine));
        // The processor shares the set and the text processor through Ref, so what the job adds
        // later is visible to it.
        processor.reset(new SacredTextProcessor(&host, &host, QStringLiteral("sacred"), 11, sacred, text));
    }
};

} // namespace

TEST(SacredTextProcessor, QueryKeepsOnlySacredTextsAfterTheTextJob)
{
    SacredFixture f;
    Ref<QueryResult> r;
    QString title;
    const QVariant answer = f.processor->query(term(QStringLiteral("sacred"), QStringLiteral("قال")), r, title);
    // At least one wait is required; the exact number is left open.
    EXPECT_GE(f.host.waits, 1);
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(list(r->toArray()), (QList<int>{3, 20}));
    EXPECT_TRUE(answer.canConvert<SSearchParameters*>());
    EXPECT_TRUE(title.startsWith(QStringLiteral("فهرس المتون عن (قال)")));
    EXPECT_EQ(f.processor->getResultEntityType(), QStringLiteral("text"));
    EXPECT_TRUE(f.processor->backgroundLoad());
}

TEST(SacredTextProcessor, SearchResultIsTheTextProcessorsWithinSacredTextsAndScope)
{
    SacredFixture f;
    const QueryTerms terms{term(QStringLiteral("sacred"), QStringLiteral("قال"))};
    Ref<SearchResult> result;
    QString title;
    // A null scope means no restriction beyond the sacred set itself.
    QVariant answer = f.processor->getSearchResult(terms, 0, Ref<QueryResult>(), result, title);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result->entityType, QStringLiteral("text"));
    EXPECT_EQ(result->columnCount(), 2);
    EXPECT_EQ(list(result->data[0]), (QList<int>{3, 20}));

    // Rows draw and mark as rows of a "text" search do.
    result->queryValues = {answer};
    // Both processors must draw the same snippet, which needs the parsed query stored in
    // queryValues just above.
    EXPECT_EQ(f.processor->getViewText(result, 0, 0, 2).parts, f.text->getViewText(result, 0, 0, 2).parts);
    EXPECT_EQ(f.processor->getViewText(result, 1, 1, 1).parts, QStringList{"title 20"});
    EXPECT_EQ(f.processor->getHitText(result, 0)->entityType, QStringLiteral("text"));

    Ref<QueryResult> scope = f.host.indexer->createEmptyResult(QStringLiteral("text"));
    // Text 7 is in scope but not sacred, and 3 is sacred but out of scope, so 20 alone passes both
    // filters.
    scope->add(7);
    scope->add(20);
    answer = f.processor->getSearchResult(terms, 0, scope, result, title);
    EXPECT_EQ(list(result->data[0]), (QList<int>{20}));
}

TEST(TextCreators, BuildTheThreeClassesOnlyWithTheirServices)
{
    FakeTextHost host;
    ProcessorCreators table;
    addTextCreators(table, &host);
    ASSERT_TRUE(table.contains(QStringLiteral("TextProcessor")));
    ASSERT_TRUE(table.contains(QStringLiteral("ContentIndexProcessor")));
    ASSERT_TRUE(table.contains(QStringLiteral("SacredTextProcessor")));

    // An application without the full-text services gets nothing.
    struct BareHost : IProcessorHost {
        Ref<EntityProcessor> entityProcessor(const QString&) const override { return {}; }
        Ref<Indexer> getIndexer() const override { return {}; }
        // Neither a connection nor a data folder.
        QSqlDatabase database() override { return {}; }
        QString dataFile(const QString& name) const override { return name; }
    } bare;
    ProcessorCreators none;
    addTextCreators(none, nullptr);
    ProcessorInputs in;
    in.app = &bare;
    const ProcessorRow textRow{"TextProcessor", QStringLiteral("text"), QStringLiteral("text"),
                               ProcessorMaker::Constructor};
    // Without services the creator is still in the table and can be called, but it answers with a
    // null Ref instead of building.
    EXPECT_TRUE(none.value(QStringLiteral("TextProcessor"))(textRow, in).isNull());

    // The sacred processor needs the sacred set and the "text" processor.
    in.app = &host;
    const ProcessorRow sacredRow{"SacredTextProcessor", QStringLiteral("sacred"), QStringLiteral("sacred"),
                                 ProcessorMaker::Constructor};
    // The services are present this time, so the null comes from the unset qudsiTexts and
    // textProcessor inputs.
    EXPECT_TRUE(table.value(QStringLiteral("SacredTextProcessor"))(sacredRow, in).isNull());
    in.qudsiTexts = host.indexer->createEmptyResult(QStringLiteral("text"));
    // The creator takes any EntityProcessor here. A SacredTextProcessor serves because it can be
    // made without an engine or a dictionary.
    in.textProcessor = Ref<EntityProcessor>(
        new SacredTextProcessor(&host, &host, QStringLiteral("x"), 0, in.qudsiTexts, Ref<EntityProcessor>()));
    const Ref<EntityProcessor> made = table.value(QStringLiteral("SacredTextProcessor"))(sacredRow, in);
    ASSERT_FALSE(made.isNull());
    // The name comes from the row, not from the inner processor called "x".
    EXPECT_EQ(made->name, QStringLiteral("sacred"));
}
