/*
 * Builds an indexer from the fixture's few rows and compares its entities, relations, progress
 * values and log with results worked out by hand. Later tests remove tables, either to make a
 * statement fail or to prove that an answer came from an earlier read or from the saved file.
 * buildIndexer() is called directly where only the build matters, loadIndexer() where the file
 * 5.bin or the messages around the build matter too. Each test makes its own host, so dropped
 * tables and recorded calls do not carry over.
 */
#include "query/engine/catalogue.h"
#include "query/engine/indexerfile.h"
#include "sqlfixture.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies into a standard vector, so that a failed EXPECT_EQ prints the ids themselves.
std::vector<int> vec(const Array<int>& a)
{
    return std::vector<int>(a.data(), a.data() + a.size());
}

Array<int> ints(std::initializer_list<int> values)
{
    return Array<int>(QVector<int>(values));
}

// A missing entity gives the single id -999, which no fixture row uses. The comparison then fails
// with a readable value instead of dereferencing null, and a missing entity stays distinct from an
// empty one.
std::vector<int> ids(const Ref<Indexer>& ix, const char* name)
{
    Ref<Entity> e = ix->getEntity(QString::fromUtf8(name));
    return e.isNull() ? std::vector<int>{-999} : vec(e->ids);
}

// Uses the same -999 mark for a missing relation, so it cannot pass for an id without targets.
std::vector<int> targets(const Ref<Indexer>& ix, const char* relation, int id)
{
    Ref<Relation> r = ix->getRelation(QString::fromUtf8(relation));
    return r.isNull() ? std::vector<int>{-999} : vec(r->getTargets(id));
}

} // namespace

// The empty connectionsText matters later: the relation from connections to texts is looked up
// under an empty name.
TEST(Catalogue, NamesAndDerivedStatements)
{
    Catalogue c;
    EXPECT_EQ(c.names.strangeWords, QStringLiteral("strange-words"));
    EXPECT_TRUE(c.names.connectionsText.isEmpty());
    EXPECT_EQ(c.names.famousText, QStringLiteral("famous-text"));
    EXPECT_EQ(c.sql.verseIds, c.sql.entityIds.arg(QStringLiteral("verses")));
    EXPECT_TRUE(c.sql.textPoetry.contains(QStringLiteral("IndexName = 'poet')")));
    EXPECT_EQ(c.sql.textFamous, c.sql.famousTextIds);
}

TEST(Catalogue, BuildsEveryEntityAndRelation)
{
    SqlFixtureHost host;
    Catalogue c;
    Ref<Indexer> ix;
    ASSERT_TRUE(buildIndexer(host, c.names, c.sql, ix));
    EXPECT_TRUE(host.log.isEmpty()) << qPrintable(host.log.join('\n'));
    EXPECT_TRUE(ix->isComplete());
    EXPECT_TRUE(ix->isModified());

    // The whole list is compared, 21 values from 0 to 100, so a step that is skipped, repeated or
    // out of order shows up.
    QVector<qint32> expectedProgress;
    for (int p = 0; p <= 100; p += 5)
        expectedProgress.append(p);
    EXPECT_EQ(host.indexValues, expectedProgress);
    EXPECT_EQ(host.closes, 2); // the fixture's own close, then the build's

    // Book 2 has OrderNumber 1 and book 1 has 2, so the order follows that column and not the id.
    EXPECT_EQ(ids(ix, "references"), (std::vector<int>{2, 1}));
    EXPECT_EQ(ids(ix, "text"), (std::vector<int>{3, 2, 1, 5, 7})); // reading order; 4 has no content node
    // Chain 102 has a row of its own but no text refers to it, so it is left out.
    EXPECT_EQ(ids(ix, "chains"), (std::vector<int>{100, 101}));
    // The names sort as amr, bakr, zayd. Person 503 occurs only in chain 102 and drops out with
    // it.
    EXPECT_EQ(ids(ix, "persons"), (std::vector<int>{501, 502, 500})); // by name
    EXPECT_EQ(ids(ix, "verses"), (std::vector<int>{900, 901}));
    EXPECT_EQ(ids(ix, "poet"), (std::vector<int>{950}));
    // Only isQodsi 1 counts: 5 has 2 and 7 has -1. Text 4 is listed here although the text entity
    // leaves it out.
    EXPECT_EQ(ids(ix, "sacred"), (std::vector<int>{2, 4}));
    EXPECT_EQ(ids(ix, "content"), (std::vector<int>{10, 11, 20}));
    EXPECT_EQ(ids(ix, "connections"), (std::vector<int>{1, 2, 3}));
    // Text 2 has two rows in dtFamous but gives one id.
    EXPECT_EQ(ids(ix, "famous"), (std::vector<int>{2, 4}));
    // The fixture's verses name only two souras, yet all 114 are present. This is an ASSERT
    // because front() and back() need a vector that is not empty.
    ASSERT_EQ(ids(ix, "Soura").size(), 114u);
    EXPECT_EQ(ids(ix, "Soura").front(), 1);
    EXPECT_EQ(ids(ix, "Soura").back(), 114);

    // The rows are stored with 101 first; OrderNumber puts 100 ahead of it.
    EXPECT_EQ(targets(ix, "text-chains", 1), (std::vector<int>{100, 101}));
    EXPECT_EQ(targets(ix, "chains-persons", 100), (std::vector<int>{501, 500})); // chain order
    EXPECT_EQ(targets(ix, "chains-persons-inverse", 500), (std::vector<int>{100}));
    EXPECT_EQ(targets(ix, "text-verses", 1), (std::vector<int>{900, 901, 900})); // a verse cited twice
    // Texts come in the order of the text entity, where 2 stands before 1.
    EXPECT_EQ(targets(ix, "text-verses-inverse", 901), (std::vector<int>{2, 1}));
    EXPECT_EQ(targets(ix, "soura-verse", 2), (std::vector<int>{900}));
    EXPECT_EQ(targets(ix, "soura-verse-inverse", 901), (std::vector<int>{1}));
    EXPECT_EQ(targets(ix, "text-poet", 5), (std::vector<int>{950}));
    EXPECT_EQ(targets(ix, "content-text", 10), (std::vector<int>{3, 2}));
    // Text 5 is in connections 2 and 3, and its row for 3 is stored first.
    EXPECT_EQ(targets(ix, "text-connections", 5), (std::vector<int>{2, 3}));
    EXPECT_EQ(targets(ix, "", 2), (std::vector<int>{5, 1})); // connections to texts, by book order
    EXPECT_EQ(targets(ix, "text-famous", 2), (std::vector<int>{2}));
    EXPECT_EQ(targets(ix, "famous-text", 4), (std::vector<int>{4}));
    EXPECT_EQ(ix->relations.size(), 16);

    // The text entity does not hold 4, so carrying it through a relation skips it.
    Ref<QueryResult> overTexts = ix->getRelation(QStringLiteral("references-text"))->Query(ints({1}));
    EXPECT_EQ(vec(overTexts->toArray()), (std::vector<int>{3, 2, 1}));
    // The input is 3, 2, 1 and only 2 of these is famous. Its doubled row in dtFamous still gives
    // one result.
    Ref<QueryResult> famous = ix->getRelation(QStringLiteral("text-famous"))->Query(overTexts->toArray());
    EXPECT_EQ(vec(famous->toArray()), (std::vector<int>{2}));
}

TEST(Catalogue, PrefetchedReadsMoveOnlyWhenWanted)
{
    // Reads made on a side indexer while another builds: the one taken is
    // used by its new owner, the other stays behind, and neither is read again.
    SqlFixtureHost host;
    Catalogue c;
    const IndexerStatement chains{c.sql.chainIds, {QStringLiteral("ChainID")}};
    const IndexerStatement persons{c.sql.personIds, {QStringLiteral("PersonID")}};
    Indexer side, built;
    // The indexer is handed a function that yields a connection, not a connection, so the host can
    // supply the one that fits the calling thread.
    side.prefetch([&host]() { return host.database(); }, {chains, persons});
    built.takePrefetched(side, {chains});
    // With both tables renamed, either statement fails if it runs again. An entity created from
    // here on must come from a prefetched read.
    ASSERT_TRUE(host.exec(QStringLiteral("ALTER TABLE dtSanadChains RENAME TO dtGoneChains")));
    ASSERT_TRUE(host.exec(QStringLiteral("ALTER TABLE dtPersons RENAME TO dtGonePersons")));

    const Ref<Entity> takenChains = built.createEntity(host.database(), chains.sql, chains.columns.at(0), "chains");
    ASSERT_FALSE(takenChains.isNull());
    EXPECT_EQ(vec(takenChains->ids), (std::vector<int>{100, 101}));
    // The persons read was not taken, so this indexer has to run the statement, which fails and
    // gives null.
    EXPECT_TRUE(built.createEntity(host.database(), persons.sql, persons.columns.at(0), "persons").isNull());
    // Taking the chains moved them out of the side indexer, so it has nothing left to answer with;
    // its persons read is still there.
    EXPECT_TRUE(side.createEntity(host.database(), chains.sql, chains.columns.at(0), "chains").isNull());
    const Ref<Entity> keptPersons = side.createEntity(host.database(), persons.sql, persons.columns.at(0), "persons");
    ASSERT_FALSE(keptPersons.isNull());
    EXPECT_EQ(vec(keptPersons->ids), (std::vector<int>{501, 502, 500}));
}

TEST(Catalogue, FailingEntityStatementStopsTheBuild)
{
    SqlFixtureHost host;
    // exec() reopens the connection that the host's constructor closed.
    host.exec(QStringLiteral("drop table dtFamous"));
    Catalogue c;
    Ref<Indexer> ix;
    EXPECT_FALSE(loadIndexer(host, c.names, c.sql, ix));
    // The first entry comes from the failed step, the second from loadIndexer() giving up.
    ASSERT_EQ(host.log.size(), 2);
    // Only the fixed beginning is compared, up to the line break after the statement. The error
    // text that follows is checked just for the table's name.
    EXPECT_TRUE(host.log.at(0).startsWith(QStringLiteral("Famous Entity creation failed.\r\nsql: ")
                                          + c.sql.famousTextIds + QStringLiteral("\r\n")));
    EXPECT_TRUE(host.log.at(0).contains(QStringLiteral("dtFamous")));
    EXPECT_EQ(host.log.at(1), QStringLiteral("HadithApplication::initialize() failed to create/load indexer data."));
    // Progress ends at 45 of 100, which shows that the steps after the failed one did not run.
    EXPECT_EQ(host.indexValues.last(), 45);
    EXPECT_EQ(host.progressTexts, QStringList{QStringLiteral("إعداد الفهرسة 0/100")});
}

TEST(Catalogue, FailingRelationStatementIsLoggedAndMarksTheIndexer)
{
    SqlFixtureHost host;
    host.exec(QStringLiteral("drop table dtVerses"));
    Catalogue c;
    Ref<Indexer> ix;
    // Unlike a failed entity, a failed relation does not stop the build: it returns true, and only
    // isComplete() and the log tell of the loss.
    ASSERT_TRUE(buildIndexer(host, c.names, c.sql, ix));
    EXPECT_TRUE(ix->getRelation(QStringLiteral("soura-verse")).isNull());
    EXPECT_TRUE(ix->getRelation(QStringLiteral("soura-verse-inverse")).isNull());
    // The relation between texts and verses does not need dtVerses, so it survives.
    EXPECT_FALSE(ix->getRelation(QStringLiteral("text-verses")).isNull());
    EXPECT_FALSE(ix->isComplete());
    ASSERT_EQ(host.log.size(), 1);
    EXPECT_TRUE(host.log.at(0).contains(QStringLiteral("soura-verse")));
}

TEST(Catalogue, LaterStartsReadTheFileAndRunNoSql)
{
    SqlFixtureHost host;
    Catalogue c;
    Ref<Indexer> built;
    ASSERT_TRUE(loadIndexer(host, c.names, c.sql, built));
    // The test saves the file itself, under the name from which loadIndexer() reads.
    ASSERT_TRUE(saveIndexerFile(built, host.dataFile(QStringLiteral("5.bin"))));

    // Without the tables any statement would fail: the read must not need them.
    for (const char* table : {"dtText", "dtReferences", "dtFamous", "dtSanadChains"})
        host.exec(QStringLiteral("drop table %1").arg(QLatin1String(table)));
    // The first load built the indexer and filled these lists; they must be empty for the checks
    // below to speak of the second load alone.
    host.indexValues.clear();
    host.progressTexts.clear();
    Ref<Indexer> read;
    ASSERT_TRUE(loadIndexer(host, c.names, c.sql, read));
    EXPECT_TRUE(host.indexValues.isEmpty());
    EXPECT_TRUE(host.progressTexts.isEmpty());
    EXPECT_TRUE(read->equals(built));
    // This tells the two origins apart: an indexer just built counts as modified, one read from
    // the file does not.
    EXPECT_FALSE(read->isModified());
}

TEST(Catalogue, DamagedFileIsBuiltAgain)
{
    SqlFixtureHost host;
    Catalogue c;
    Ref<Indexer> built;
    ASSERT_TRUE(loadIndexer(host, c.names, c.sql, built));
    const QString path = host.dataFile(QStringLiteral("5.bin"));
    ASSERT_TRUE(saveIndexerFile(built, path));
    QFile f(path);
    // Cutting three bytes off the end leaves the start of the file intact, so the damage lies only
    // in its tail.
    ASSERT_TRUE(f.resize(f.size() - 3));

    host.indexValues.clear();
    Ref<Indexer> again;
    ASSERT_TRUE(loadIndexer(host, c.names, c.sql, again));
    // All 21 progress values show a full build, not a partial repair of what could be read.
    EXPECT_EQ(host.indexValues.size(), 21);
    EXPECT_TRUE(again->equals(built));
    EXPECT_TRUE(again->isModified());
    ASSERT_FALSE(host.log.isEmpty());
    EXPECT_TRUE(host.log.last().contains(QStringLiteral("damaged")));
}

// A read started ahead is what the step takes: the same indexer as the
// built one, its relations on the starting thread; a damaged file read
// ahead is still logged and built again, and a read of another file is not
// taken.
TEST(Catalogue, AReadStartedAheadIsTakenByTheStep)
{
    SqlFixtureHost host;
    Catalogue c;
    Ref<Indexer> built;
    ASSERT_TRUE(loadIndexer(host, c.names, c.sql, built));
    const QString path = host.dataFile(QStringLiteral("5.bin"));
    ASSERT_TRUE(saveIndexerFile(built, path));

    {
        // Each block has its own read-ahead object, gone before the next block starts, so the file
        // is not shortened while this one still exists.
        IndexerReadAhead ahead;
        ahead.start(path);
        host.indexValues.clear();
        Ref<Indexer> read;
        ASSERT_TRUE(loadIndexer(host, c.names, c.sql, read, &ahead));
        // No progress values means that nothing was built.
        EXPECT_TRUE(host.indexValues.isEmpty());
        EXPECT_TRUE(read->equals(built));
        // Without this check an empty list would let the loop below pass without testing anything.
        ASSERT_FALSE(read->relations.isEmpty());
        // A QObject belongs to the thread that created it unless it is moved. Relations left on a
        // reading thread would have their queued calls delivered there, not here.
        for (const Ref<Relation>& r : qAsConst(read->relations))
            EXPECT_EQ(r->thread(), QThread::currentThread()) << qPrintable(r->name);
        Ref<Indexer> unused;
        IndexerFileStatus status;
        EXPECT_FALSE(ahead.take(path, &unused, &status)); // taken once only
    }
    {
        IndexerReadAhead ahead;
        ahead.start(path + QStringLiteral(".other")); // missing: nothing starts
        Ref<Indexer> unused;
        IndexerFileStatus status;
        EXPECT_FALSE(ahead.take(path + QStringLiteral(".other"), &unused, &status));
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.resize(f.size() - 3));
        // The read starts only after the file has been shortened, so it is sure to meet the
        // damage.
        IndexerReadAhead ahead;
        ahead.start(path);
        host.indexValues.clear();
        host.log.clear();
        Ref<Indexer> again;
        ASSERT_TRUE(loadIndexer(host, c.names, c.sql, again, &ahead));
        // The failed read is not used: the step builds everything again, just as it does without a
        // read ahead.
        EXPECT_EQ(host.indexValues.size(), 21);
        EXPECT_TRUE(again->equals(built));
        ASSERT_FALSE(host.log.isEmpty());
        EXPECT_TRUE(host.log.last().contains(QStringLiteral("damaged")));
    }
}
