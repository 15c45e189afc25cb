// The engine against the sample corpus, checked by plain SQL over the same rows.
#include "query/engine/catalogue.h"
#include "tests/testutil/testdata.h"
#include "sqlfixture.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <set>

namespace {

QString sampleDb()
{
    return testutil::sampleData() + QStringLiteral("/6.bin");
}

// Collects the first column of a query run on the host's own connection. The set drops duplicates
// and order, so only membership is compared. A failed query is a non-fatal expectation and gives
// an empty set, so the test goes on.
std::set<int> sqlSet(SqlFixtureHost& host, const QString& sql)
{
    std::set<int> out;
    QSqlQuery q(host.database());
    EXPECT_TRUE(q.exec(sql)) << qPrintable(sql);
    while (q.next())
        out.insert(q.value(0).toInt());
    return out;
}

// Turns a result into the same form as sqlSet, so that the two can be compared whatever order the
// engine keeps its ids in.
std::set<int> members(const Ref<QueryResult>& r)
{
    Array<int> a = r->toArray();
    return std::set<int>(a.data(), a.data() + a.size());
}

} // namespace

TEST(SampleCorpus, QueriesMatchBruteForceSql)
{
    ASSERT_TRUE(QFile::exists(sampleDb())) << "no sample database at " << qPrintable(sampleDb());
    SqlFixtureHost host(sampleDb());
    CatalogueNames names;
    CatalogueSql sql;
    initQueries(names, sql);
    Ref<Indexer> ix;
    ASSERT_TRUE(buildIndexer(host, names, sql, ix)) << qPrintable(host.log.join('\n'));
    EXPECT_TRUE(ix->isComplete()) << qPrintable(host.log.join('\n'));

    // A text belongs to the entity only if its content node exists, hence the inner join on the
    // SQL side.
    const Ref<Entity> text = ix->getEntity(names.text);
    const std::set<int> texts(text->ids.data(), text->ids.data() + text->ids.size());
    EXPECT_EQ(texts, sqlSet(host, QStringLiteral("select t.TextNumber from dtText t join dtContentIndex c on "
                                                 "t.ContentNodeID = c.ID")));
    // With four texts, positions 0 and 2 go to `a`, 0 and 3 to `b`. The intersection is then
    // position 0 and the complement 1 and 3, so neither check below compares empty sets.
    ASSERT_GE(texts.size(), 4u);

    // Every other text, every third text, and their combinations.
    Ref<QueryResult> a = ix->createEmptyResult(names.text), b = ix->createEmptyResult(names.text);
    std::set<int> sa, sb;
    int i = 0;
    for (int t : texts) {
        if (i % 2 == 0) {
            a->add(t);
            sa.insert(t);
        }
        if (i % 3 == 0) {
            b->add(t);
            sb.insert(t);
        }
        ++i;
    }
    // Worked out from the plain sets, without the engine, so that And and Not are checked against
    // something independent of them.
    std::set<int> both, notA;
    for (int t : texts) {
        if (sa.count(t) && sb.count(t))
            both.insert(t);
        if (!sa.count(t))
            notA.insert(t);
    }
    EXPECT_EQ(members(a->And(b)), both);
    EXPECT_EQ(members(a->Not()), notA);

    QStringList list;
    for (int t : sa)
        list << QString::number(t);
    std::set<int> expectedChains = sqlSet(
        host, QStringLiteral("select ChainID from dtSanadChainRel where TextNumber in (%1)").arg(list.join(',')));
    std::set<int> chainEntity(ix->getEntity(names.chains)->ids.data(),
                              ix->getEntity(names.chains)->ids.data() + ix->getEntity(names.chains)->ids.size());
    // The table may name chains that are no element of the chains entity, and the relation is
    // expected not to return them. erase gives the next valid iterator, so the loop moves on in
    // both branches.
    for (auto it = expectedChains.begin(); it != expectedChains.end();)
        it = chainEntity.count(*it) ? std::next(it) : expectedChains.erase(it);
    const Ref<QueryResult> viaRelation = ix->getRelation(names.textChains)->Query(a->toArray());
    EXPECT_EQ(members(viaRelation), expectedChains);
    EXPECT_FALSE(expectedChains.empty());

    // And back: the texts of those chains hold every text of `a` that has a chain.
    const std::set<int> back = members(ix->getRelation(names.textChainsInverse)->Query(viaRelation->toArray()));
    // The inner select finds the chains of the texts in `a`, the outer one every text on those
    // chains. The way back can therefore give more texts than `a` held.
    const std::set<int> withChains =
        sqlSet(host, QStringLiteral("select distinct TextNumber from dtSanadChainRel where ChainID in (select ChainID "
                                    "from dtSanadChainRel where TextNumber in (%1))")
                         .arg(list.join(',')));
    std::set<int> withChainsInText;
    for (int t : withChains)
        if (texts.count(t))
            withChainsInText.insert(t);
    EXPECT_EQ(back, withChainsInText);
}
