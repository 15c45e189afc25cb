/*
 * Checks how a list of query terms is turned into one result, using fake processors with fixed id
 * sets. Terms are evaluated from the last back to the second, their results are joined into a
 * restriction on the scope, and the processor of the first term builds the table from it. The
 * remaining tests cover the helpers around this: finding a path of relations between two entities,
 * carrying a result along it, and expanding content nodes to their descendants. Order is read from
 * the log of processor calls, and problems from the lines written to the host.
 */
#include "fakeprocessor.h"
#include "search/processors/searchrunner.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Copies the ids into a standard vector, which gtest can compare and print when a check fails.
std::vector<int> vec(const Array<int>& a)
{
    return std::vector<int>(a.data(), a.data() + a.size());
}

// A null connection or title leaves the key out altogether, which is not the same as an empty
// value: a missing connection type is what the runner logs.
QueryTerm term(const char* type, const char* connection = nullptr, const char* title = nullptr)
{
    QueryTerm t;
    t.insert(QStringLiteral("_entityType"), QString::fromUtf8(type));
    if (connection)
        t.insert(QStringLiteral("_connectionType"), QString::fromUtf8(connection));
    if (title)
        t.insert(QStringLiteral("queryTitle"), QString::fromUtf8(title));
    return t;
}

// Keeps the lines the search writes to its host's log.
struct LoggingHost : FakeHost {
    QStringList lines;
    void logMessage(const QString& where, const QString& message) override
    {
        lines << where + QStringLiteral("::") + message;
    }
};

// One search environment per test or loop pass. The host is declared first because log refers to
// its lines and the constructor takes the scope from its indexer.
struct Search {
    LoggingHost host;
    QStringList& log = host.lines;
    Ref<QueryResult> scope;

    Search() { scope = host.indexer->createFullResult(QStringLiteral("text")); }

    // The scope is read at the time of the call, so a test can replace it after construction and
    // before it runs the search.
    Ref<SearchResult> run(const QueryTerms& terms) { return runSearch(host, terms, scope); }
};

} // namespace

TEST(SearchRunner, EvaluatesLastToSecondThenBuildsFromTheFirst)
{
    Search s;
    s.host.add(QStringLiteral("text"), {1, 2, 3, 4, 5, 6});
    s.host.add(QStringLiteral("chains"), {2, 3, 4, 5, 9});
    s.host.add(QStringLiteral("garh"), {4, 7});
    s.scope = s.host.indexer->createEmptyResult(QStringLiteral("text"));
    s.scope->addList({1, 2, 3, 4});

    Ref<SearchResult> r = s.run({term("text", "none", "A"), term("chains", "and", "B"), term("garh", "without", "C")});
    ASSERT_FALSE(r.isNull());
    // The first term is never queried; it only builds, and it does so last, when the restriction
    // is complete.
    EXPECT_EQ(s.host.log.calls, (QStringList{"query garh", "query chains", "build text"}));
    // text ∧ chains ∧ ¬garh ∧ scope
    EXPECT_EQ(vec(r->data[0]), (std::vector<int>{2, 3}));
    // The restriction handed to the builder leaves out the first term itself.
    auto* text = static_cast<FakeProcessor*>(s.host.processors.value("text").get());
    EXPECT_EQ(vec(text->restrictionSeen), (std::vector<int>{2, 3}));
    // Titles and values stand in the order of the terms, although the terms were evaluated from
    // the back.
    EXPECT_EQ(r->termTitles, (QStringList{"A", "B", "C"}));
    ASSERT_EQ(r->termResults.size(), 3);
    EXPECT_EQ(r->termResults.at(0).toString(), QStringLiteral("text-value"));
    EXPECT_EQ(r->termResults.at(2).toString(), QStringLiteral("garh-value"));
    EXPECT_TRUE(s.log.isEmpty());
}

TEST(SearchRunner, OneTermNeverQueriesAndGetsEveryTextInScope)
{
    Search s;
    s.host.add(QStringLiteral("text"), {2, 4, 8});
    s.scope = s.host.indexer->createEmptyResult(QStringLiteral("text"));
    s.scope->addList({1, 2, 8});
    Ref<SearchResult> r = s.run({term("text")});
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(s.host.log.calls, (QStringList{"build text"}));
    auto* text = static_cast<FakeProcessor*>(s.host.processors.value("text").get());
    // With no other term the restriction is just the scope. It still contains 1, which the text
    // processor does not have, so the builder itself has to intersect, leaving {2, 8}.
    EXPECT_EQ(vec(text->restrictionSeen), (std::vector<int>{1, 2, 8}));
    EXPECT_EQ(vec(r->data[0]), (std::vector<int>{2, 8}));
    EXPECT_EQ(r->termTitles.size(), 1);
    EXPECT_EQ(r->termResults.size(), 1);
}

TEST(SearchRunner, UnknownKindAnywhereGivesNullBeforeAnyEvaluation)
{
    // The unknown kind is tried as first, middle and last term. An empty call log means that all
    // kinds are checked before the first evaluation; otherwise a bad term near the front would be
    // noticed only after the later ones had run.
    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        Search s;
        s.host.add(QStringLiteral("text"), {1});
        QueryTerms terms{term("text"), term("text", "and"), term("text", "and")};
        terms[position][QStringLiteral("_entityType")] = QStringLiteral("margins");
        EXPECT_TRUE(s.run(terms).isNull());
        EXPECT_TRUE(s.host.log.calls.isEmpty());
    }
    Search s;
    s.host.add(QStringLiteral("text"), {1});
    // A term without an entity type is treated like an unknown kind, and an empty list of terms
    // gives null too.
    QueryTerm noType;
    EXPECT_TRUE(s.run({term("text"), noType}).isNull());
    EXPECT_TRUE(s.run({}).isNull());
}

TEST(SearchRunner, OnlyExactWithoutNegates)
{
    struct Case {
        const char* connection;
        std::vector<int> rows;
    } cases[] = {
        {"and", {2, 3}}, {"none", {2, 3}}, {"", {2, 3}}, {"Without", {2, 3}}, {"anything", {2, 3}}, {"without", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        Search s;
        s.host.add(QStringLiteral("text"), {1, 2, 3});
        s.host.add(QStringLiteral("chains"), {2, 3, 4});
        Ref<SearchResult> r = s.run({term("text"), term("chains", c.connection)});
        ASSERT_FALSE(r.isNull());
        EXPECT_EQ(vec(r->data[0]), c.rows);
    }
    // "without" on the first term has no effect.
    Search s;
    s.host.add(QStringLiteral("text"), {1, 2});
    // The first term has nothing before it to be joined to, so its connection type is not applied.
    EXPECT_EQ(vec(s.run({term("text", "without")})->data[0]), (std::vector<int>{1, 2}));
}

TEST(SearchRunner, MissingConnectionTypeJoinsWithAndAndIsLogged)
{
    Search s;
    s.host.add(QStringLiteral("text"), {1, 2, 3});
    s.host.add(QStringLiteral("chains"), {2, 3, 4});
    Ref<SearchResult> r = s.run({term("text"), term("chains")});
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(vec(r->data[0]), (std::vector<int>{2, 3}));
    // The search still goes on with and; the single log line is the only sign that the key was
    // missing.
    ASSERT_EQ(s.log.size(), 1);
    EXPECT_TRUE(s.log.at(0).contains(QStringLiteral("_connectionType not specified with SearchTerm.Index > 0")));
}

TEST(SearchRunner, UnsetResultCountsAsEmpty)
{
    for (int position : {1, 2}) {
        SCOPED_TRACE(position);
        Search s;
        s.host.add(QStringLiteral("text"), {1, 2, 3});
        s.host.add(QStringLiteral("chains"), {2, 3});
        // Exactly one of the two processors leaves its result unset in each pass. With both set,
        // the row 3 would remain, so the empty table comes from the unset result.
        s.host.add(QStringLiteral("garh"), {3})->leaveUnset = position == 2;
        static_cast<FakeProcessor*>(s.host.processors.value("chains").get())->leaveUnset = position == 1;
        Ref<SearchResult> r = s.run({term("text"), term("chains", "and"), term("garh", "and")});
        ASSERT_FALSE(r.isNull());
        EXPECT_EQ(r->data[0].size(), 0);
        EXPECT_EQ(s.log.size(), 1);
    }
    // Unset and "without": the complement of nothing is everything.
    Search s;
    s.host.add(QStringLiteral("text"), {1, 2, 3});
    s.host.add(QStringLiteral("chains"), {})->leaveUnset = true;
    // Under "without" an unset result removes nothing, so all three texts stay. An unset result
    // must therefore be turned into an empty set before it is negated.
    EXPECT_EQ(vec(s.run({term("text"), term("chains", "without")})->data[0]), (std::vector<int>{1, 2, 3}));
}

TEST(SearchRunner, TitlesRepeatWhenAProcessorLeavesTheTitle)
{
    Search s;
    s.host.add(QStringLiteral("text"), {1});
    s.host.add(QStringLiteral("chains"), {1});
    s.host.add(QStringLiteral("garh"), {1})->setsTitle = true;
    static_cast<FakeProcessor*>(s.host.processors.value("chains").get())->setsTitle = false;
    Ref<SearchResult> r = s.run({term("text", "none", "A"), term("chains", "and", "B"), term("garh", "and", "C")});
    // Garh is evaluated first and sets C; chains leaves the title alone, so C is still there when
    // its own title is recorded, and B never shows. The first term then sets A.
    EXPECT_EQ(r->termTitles, (QStringList{"A", "C", "C"}));
}

TEST(SearchRunner, BuilderWithoutResultGivesNull)
{
    Search s;
    s.host.add(QStringLiteral("text"), {1})->buildNothing = true;
    // A builder that returns nothing makes the whole search null, unlike a search without matches,
    // which gives a table with no rows.
    EXPECT_TRUE(s.run({term("text")}).isNull());
    EXPECT_EQ(s.log.size(), 1);
}

TEST(SearchRunner, KindWithoutRelationPathCarriesNothing)
{
    Search s;
    // The entity must exist before processors and scope refer to its kind. This indexer gets no
    // relations, so a result of another kind cannot be carried to chains.
    s.host.indexer->addEntity(QStringLiteral("chains"), Array<int>(QVector<int>{50, 51}));
    s.host.add(QStringLiteral("first"), {50, 51})->resultKind = QStringLiteral("chains");
    s.host.add(QStringLiteral("middle"), {50})->resultKind = QStringLiteral("chains");
    s.host.add(QStringLiteral("last"), {1, 2});
    s.scope = s.host.indexer->createFullResult(QStringLiteral("chains"));
    Ref<SearchResult> r = s.run({term("first"), term("middle", "and"), term("last", "and")});
    ASSERT_FALSE(r.isNull());
    // First and middle share the id 50, but the result of last cannot be carried over and counts
    // as empty, and joining with an empty set leaves no rows.
    EXPECT_EQ(r->data[0].size(), 0);
    ASSERT_EQ(s.log.size(), 1);
    EXPECT_TRUE(s.log.at(0).contains(QStringLiteral("no relation path")));
}

namespace {
// text -> chains -> persons, and a ring r1..r6 that is longer than five relations.
Ref<Indexer> chainIndexer()
{
    Ref<Indexer> ix(new Indexer());
    auto e = [&](const char* name, QVector<int> ids) {
        return ix->addEntity(QString::fromUtf8(name), Array<int>(ids));
    };
    Ref<Entity> text = e("text", {1, 2, 3}), chains = e("chains", {10, 11}), persons = e("persons", {100, 101, 102});
    // f[i] and t[i] form one pair. The pairs are turned into the three adjacency arrays that
    // addRelation takes.
    auto rel = [&](const char* name, Ref<Entity> a, Ref<Entity> b, QVector<int> f, QVector<int> t) {
        Array<int> fi, ta, of;
        Relation::buildAdjacencyFromPairs(Array<int>(f), Array<int>(t), fi, ta, of);
        return ix->addRelation(QString::fromUtf8(name), a, b, fi, ta, of);
    };
    rel("text-chains", text, chains, {1, 2, 3}, {10, 10, 11});
    rel("chains-persons", chains, persons, {10, 10, 11}, {100, 101, 102});
    // Seven entities with the single id 1 are linked in a row: r1 joins s0 to s1, and r6 joins s5
    // to s6. The distance from s0 is therefore the number in the name.
    Ref<Entity> prev = e("s0", {1});
    Ref<Entity> start = prev;
    for (int i = 1; i <= 6; ++i) {
        // qPrintable points into a temporary that lives to the end of this statement; e copies the
        // characters before that, so the pointer must not be stored.
        Ref<Entity> next = e(qPrintable(QStringLiteral("s%1").arg(i)), {1});
        rel(qPrintable(QStringLiteral("r%1").arg(i)), prev, next, {1}, {1});
        prev = next;
    }
    return ix;
}
} // namespace

TEST(RelationPath, FindsAndCarriesAlongAChain)
{
    Ref<Indexer> ix = chainIndexer();
    const int text = ix->getEntity("text")->number, persons = ix->getEntity("persons")->number;
    Array<int> path = findRelationPath(ix, text, persons);
    // The path holds relation numbers in the order of travel. The size is asserted because the two
    // entries are read next.
    ASSERT_EQ(path.size(), 2);
    EXPECT_EQ(ix->getRelationByNumber(path[0])->name, QStringLiteral("text-chains"));
    EXPECT_EQ(ix->getRelationByNumber(path[1])->name, QStringLiteral("chains-persons"));

    Ref<QueryResult> texts = ix->createEmptyResult("text");
    texts->add(1);
    Ref<QueryResult> carried = carryResult(ix, texts, path);
    ASSERT_FALSE(carried.isNull());
    EXPECT_TRUE(carried->entity == ix->getEntity("persons"));
    // Text 1 leads to chain 10, and chain 10 to persons 100 and 101; person 102 hangs on chain 11
    // and stays out.
    EXPECT_EQ(vec(carried->toArray()), (std::vector<int>{100, 101}));

    EXPECT_EQ(findRelationPath(ix, persons, text).size(), 0); // no relation back
    // An empty path gives null and not an empty result, so a caller can tell "no way there" from
    // "nothing found".
    EXPECT_TRUE(carryResult(ix, texts, Array<int>(0)).isNull());
}

TEST(RelationPath, AtMostFiveRelations)
{
    Ref<Indexer> ix = chainIndexer();
    const int s0 = ix->getEntity("s0")->number;
    // Five relations are still allowed; s6 needs a sixth and is reported like an entity that
    // cannot be reached, with an empty path.
    EXPECT_EQ(findRelationPath(ix, s0, ix->getEntity("s5")->number).size(), 5);
    EXPECT_EQ(findRelationPath(ix, s0, ix->getEntity("s6")->number).size(), 0);
}

TEST(ContentExpansion, EachNodeOnceAndCyclesEnd)
{
    // 1 has children 2, 3; 2 has child 4; 5 is a leaf; 7's child 8 lists 7 as its sibling.
    const QMap<int, QPair<int, int>> links{{1, {2, 0}}, {2, {4, 3}}, {3, {0, 0}}, {4, {0, 0}},
                                           {5, {0, 0}}, {7, {8, 0}}, {8, {0, 7}}};
    // Each pair is (first child, next sibling), with 0 for none. For an unknown id the lookup
    // returns false and leaves both outputs untouched.
    ContentNodeLinks lookup = [&](int id, int* child, int* sibling) {
        if (!links.contains(id))
            return false;
        *child = links.value(id).first;
        *sibling = links.value(id).second;
        return true;
    };
    auto expand = [&](QList<int> ids) {
        QList<int> out = expandContentNodes(ids, lookup);
        // Sorting makes the checks independent of the order in which nodes are visited, while a
        // node returned twice would still show as a duplicate.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_TRUE(expand({}).isEmpty());
    EXPECT_EQ(expand({5}), (QList<int>{5}));
    // Node 1 leads to its child 2, which leads to its child 4 and its sibling 3. Giving 4 and a
    // second 1 as well must add nothing.
    EXPECT_EQ(expand({1}), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(expand({1, 4, 1}), (QList<int>{1, 2, 3, 4}));
    // The sibling link of 8 points back to 7; without a record of visited nodes the walk would not
    // end.
    EXPECT_EQ(expand({7}), (QList<int>{7, 8}));
    // An id the lookup does not know is still kept in the output, only without descendants.
    EXPECT_EQ(expand({42}), (QList<int>{42}));
}
