#include "chainsfixture.h"
#include "tests/testutil/testdata.h"

#include "core/digits.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/result/searchresult.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>
#include <algorithm>

namespace {

const char kQueryPlace[] =
    "virtual QVariant ChainsProcessor::query(QMap<QString, QString>, Ref<QueryResult>&, Ref<QueryResult>&, QString&)";

QueryTerm chainTerm(const QString& order, const QString& chain, const QString& view = QStringLiteral("hadith"))
{
    return {{QStringLiteral("_entityType"), QStringLiteral("chains")},
            {QStringLiteral("chain"), chain},
            {QStringLiteral("order"), order},
            {QStringLiteral("view-type"), view}};
}

class ChainsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addChainsCorpusIndexer(host);
        processor = new ChainsProcessor(&host, &host, catalogueNames(), host.indexer->getEntity("chains")->number);
        ref = Ref<EntityProcessor>(processor);
        host.registry.insert(QStringLiteral("chains"), ref);
    }

    void load()
    {
        ASSERT_TRUE(processor->backgroundLoad());
        ASSERT_TRUE(processor->waitLoaded(QStringLiteral("test")));
    }

    // Runs the term as the first of a search over every text and sets the value the search would store.
    Ref<SearchResult> search(const QueryTerm& term, const QList<int>& restriction = {10, 11, 12, 13, 14})
    {
        Ref<QueryResult> scope = host.indexer->createEmptyResult("text");
        scope->addList(restriction);
        Ref<SearchResult> result;
        QString title;
        const QVariant v = processor->getSearchResult({term}, 0, scope, result, title);
        if (!result.isNull())
            result->queryValues = {v};
        return result;
    }

    ChainsFixtureHost host{QString::fromUtf8(kChainsCorpusSql)};
    ChainsProcessor* processor = nullptr;
    Ref<EntityProcessor> ref;
};

TEST_F(ChainsTest, QueriesFindChainsAndTheirTexts)
{
    load();
    struct Case {
        const char* order;
        const char* chain;
        QList<int> chains;
        QList<int> texts;
    };
    const QList<Case> cases = {
        {"consequent", "5,7", {100}, {10, 14}},        // 5 directly before 7
        {"all", "5,7", {100, 101, 105}, {10, 13, 14}}, // both anywhere
        {"all", "7,5", {100, 101, 105}, {10, 13, 14}},
        {"consequent", "7,5", {}, {}},
        {"consequent", ",5,,7,", {100}, {10, 14}}, // empty parts dropped
        {"consequent", "1", {100, 102, 103, 104}, {10, 11, 12, 14}},
        {"consequent", "1,2", {102, 103}, {11, 12}},
        {"consequent", "6", {}, {}}, // nobody's chain
        {"consequent", "", {}, {}},
        {"all", "", {100, 101, 102, 103, 104, 105}, {10, 11, 12, 13, 14}},
        {"all", "3,9", {105}, {13}},
    };
    for (const Case& c : cases) {
        Ref<QueryResult> texts, chains;
        QString title;
        const QVariant v = processor->query(chainTerm(c.order, c.chain), texts, chains, title);
        const QString key = QString::fromLatin1(c.order) + "//" + QString::fromLatin1(c.chain);
        EXPECT_EQ(v.toString(), key);
        EXPECT_EQ(members(chains), c.chains) << c.order << " " << c.chain;
        EXPECT_EQ(members(texts), c.texts) << c.order << " " << c.chain;
        EXPECT_TRUE(processor->queryCache.contains(key));
    }
    EXPECT_EQ(processor->queryCache.value("consequent//,5,,7,").persons, (QList<int>{5, 7}));
}

TEST_F(ChainsTest, OneResultQueryGivesTheTexts)
{
    load();
    Ref<QueryResult> texts;
    QString title;
    EXPECT_EQ(processor->query(chainTerm("consequent", "5,7"), texts, title).toString(), QString("consequent//5,7"));
    EXPECT_EQ(members(texts), (QList<int>{10, 14}));
}

TEST_F(ChainsTest, Titles)
{
    load();
    struct Case {
        QueryTerm term;
        QString title;
    };
    QueryTerm titled = chainTerm("all", "5");
    titled.insert("queryTitle", "عنوان");
    const QList<Case> cases = {
        {chainTerm("all", "5,7"), QString("فهرس السلاسل عن (سعد - على ) غير متوالٍ برقم الحديث")},
        {chainTerm("consequent", "5,7", "connections"), QString("فهرس السلاسل عن (سعد - على ) متوالٍ برقم الربط")},
        {chainTerm("consequent", "5"), QString("فهرس السلاسل عن (سعد ) برقم الحديث")},
        {chainTerm("all", "5,9", "other"), QString("فهرس السلاسل عن (سعد -  ) غير متوالٍ ")},
        {titled, QString("عنوان")},
    };
    for (const Case& c : cases) {
        Ref<QueryResult> texts, chains;
        QString title;
        processor->query(c.term, texts, chains, title);
        EXPECT_EQ(title, c.title);
    }
}

TEST_F(ChainsTest, TermWithoutItsKeysGivesNothing)
{
    load();
    for (const char* missing : {"chain", "order", "view-type"}) {
        QueryTerm term = chainTerm("all", "5");
        term.remove(missing);
        Ref<QueryResult> texts, chains;
        QString title = "kept";
        const QVariant v = processor->query(term, texts, chains, title);
        EXPECT_TRUE(v.isValid() && v.toString().isNull()) << missing;
        EXPECT_TRUE(texts.isNull() && chains.isNull());
        EXPECT_EQ(title, QString("kept"));

        Ref<SearchResult> result;
        EXPECT_FALSE(processor->getSearchResult({term}, 0, Ref<QueryResult>(), result, title).isValid());
        EXPECT_TRUE(result.isNull());
    }
}

TEST(ChainMarks, MarkQueriedNarrators)
{
    struct Case {
        bool consequent;
        QList<int> query;
        QList<int> chain;
        QList<bool> marked;
    };
    const QList<Case> cases = {
        {true, {1, 2}, {1, 1, 2}, {false, true, true}},
        {true, {1, 2}, {1, 2, 1, 2}, {true, true, true, true}},
        {true, {1, 2}, {2, 1}, {false, false}},
        {true, {1, 1}, {1, 1, 1}, {true, true, false}}, // occurrences do not overlap
        {true, {}, {1, 2}, {false, false}},
        {false, {2}, {2, 1, 2}, {true, false, true}},
        {false, {3, 1}, {2, 1, 3}, {false, true, true}},
    };
    for (const Case& c : cases) {
        ChainQuery q;
        q.consequent = c.consequent;
        q.persons = c.query;
        QStringList names;
        for (int id : c.chain)
            names.append(QString("name%1").arg(id) + QString(id, QChar('x')));
        const Array<Array<int>> marks = ChainsProcessor::chainMarks(q, Array<int>(c.chain), names);
        ASSERT_EQ(marks.size(), c.chain.size());
        for (int i = 0; i < c.chain.size(); ++i) {
            const QList<int> expected = c.marked.at(i) ? QList<int>{0, names.at(i).size()} : QList<int>{};
            EXPECT_EQ(toList(marks[i]), expected) << "line " << i;
        }
    }
}

TEST_F(ChainsTest, HadithLayoutRowsLineCountsCellsAndHits)
{
    load();
    Ref<SearchResult> result = search(chainTerm("all", "5,7"), {10, 13});
    ASSERT_FALSE(result.isNull());
    ASSERT_EQ(result->columnCount(), 2);
    EXPECT_EQ(result->columns[0]->title, QString("السلسلة"));
    EXPECT_EQ(result->columns[0]->entityType, QString("chains"));
    EXPECT_EQ(result->columns[1]->entityType, QString("text"));
    EXPECT_EQ(result->columns[1]->kind, 1);
    // Texts in reading order (13 before 10), each text's chains in relation order;
    // 14 is outside the restriction.
    EXPECT_EQ(toList(result->data[0]), (QList<int>{105, 100, 101}));
    EXPECT_EQ(toList(result->data[1]), (QList<int>{13, 10, 10}));
    EXPECT_EQ(toList(result->lineCounts), (QList<int>{4, 3, 3}));
    EXPECT_EQ(result->entityType, QString("chains"));

    const HighlightedString cell = processor->getViewText(result, 0, 0, 1);
    EXPECT_EQ(cell.parts, (QStringList{"بكر", "سعد", "", "على"}));
    ASSERT_EQ(cell.marks.size(), 4);
    EXPECT_EQ(toList(cell.marks[1]), (QList<int>{0, 3}));
    EXPECT_EQ(toList(cell.marks[2]), QList<int>{});
    EXPECT_EQ(toList(cell.marks[3]), (QList<int>{0, 3}));
    EXPECT_EQ(toList(cell.marks[0]), QList<int>{});

    const Ref<HitMarks> hit = processor->getHitText(result, 1);
    ASSERT_FALSE(hit.isNull());
    EXPECT_EQ(hit->textNumber, 10);
    EXPECT_EQ(hit->entityType, QString("chains"));
    EXPECT_TRUE(hit->markValues.isEmpty() && hit->markOffsets.isEmpty() && hit->markRanges.isEmpty());

    EXPECT_TRUE(processor->getViewText(result, 0, 0, 7).isEmpty());
    EXPECT_TRUE(processor->getHitText(result, 3).isNull());
}

TEST_F(ChainsTest, CellOfAnUnknownQueryMarksNothing)
{
    load();
    Ref<SearchResult> result = search(chainTerm("consequent", "5,7"));
    ASSERT_FALSE(result.isNull());
    result->queryValues = {QVariant(QString("never//asked"))};
    const HighlightedString cell = processor->getViewText(result, 0, 0, 1);
    ASSERT_EQ(cell.parts.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cell.marks[i].size(), 0);
}

TEST_F(ChainsTest, ConnectionsLayoutOneRowPerLinkAndText)
{
    load();
    Ref<SearchResult> result = search(chainTerm("all", "5", "connections"));
    ASSERT_FALSE(result.isNull());
    ASSERT_EQ(result->columnCount(), 3);
    EXPECT_EQ(result->columns[0]->title, QString("كتاب التخريج"));
    EXPECT_EQ(result->columns[0]->kind, 2);
    EXPECT_EQ(result->columns[1]->title, QString("رقم الربط"));
    EXPECT_EQ(result->columns[1]->kind, 3);
    EXPECT_EQ(result->columns[2]->entityType, QString("text"));
    // Link 1 is shared by the two matching texts (in the relation's order),
    // text 10 also has link 2.
    EXPECT_EQ(toList(result->data[0]), (QList<int>{1, 1, 2}));
    EXPECT_EQ(toList(result->data[1]), (QList<int>{1, 1, 2}));
    EXPECT_EQ(toList(result->data[2]), (QList<int>{10, 14, 10}));
    EXPECT_EQ(result->lineCounts.size(), 0);

    const HighlightedString book = processor->getViewText(result, 0, 0, 2);
    EXPECT_EQ(book.parts, QStringList{"تحفة الأشراف"});
    EXPECT_EQ(book.marks.size(), 0);
    EXPECT_EQ(processor->getViewText(result, 0, 2, 2).parts, QStringList{QString()}); // book not held
    QString label = QString("12ل2");
    localizeDigits(label);
    EXPECT_EQ(processor->getViewText(result, 1, 0, 3).parts, QStringList{label});

    host.connections.remove(1);
    EXPECT_TRUE(processor->getViewText(result, 1, 0, 3).isEmpty());
    EXPECT_TRUE(processor->getViewText(result, 0, 0, 2).isEmpty());

    EXPECT_EQ(processor->getHitText(result, 1)->textNumber, 14);
    EXPECT_EQ(processor->getHitText(result, 2)->textNumber, 10);
}

TEST_F(ChainsTest, TextChainsAsNames)
{
    load();
    const Ref<TextChains> chains = processor->getTextChains(10);
    EXPECT_EQ(chains->textNumber, 10);
    ASSERT_EQ(chains->chains.size(), 2);
    EXPECT_EQ(chains->chains.at(0), (QStringList{"سعد", "على", "زيد"}));
    EXPECT_EQ(chains->chains.at(1), (QStringList{"على", "عمرو", "سعد"}));
    EXPECT_EQ(processor->getTextChains(13)->chains.at(0).at(2), QString()); // person without a name
    EXPECT_TRUE(processor->getTextChains(99)->chains.isEmpty());
}

TEST_F(ChainsTest, FirstStartBuildsBothFilesAndRegistersTheJob)
{
    ASSERT_TRUE(processor->backgroundLoad());
    EXPECT_EQ(host.tasks, QStringList{"ChainsProcessor::backgroundLoad"});
    ASSERT_TRUE(processor->waitLoaded("test"));

    // persons.map: the count, then the persons from the largest id down.
    QFile file(host.dataPath() + "/persons.map");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    in.setByteOrder(QDataStream::BigEndian);
    qint32 count = 0, id = 0;
    QString name;
    in >> count >> id >> name;
    EXPECT_EQ(count, 6);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(name, QString("على"));
    EXPECT_EQ(processor->personNames.size(), 6);

    NGram<int> index;
    QFile chainsFile(host.dataPath() + "/chains.ng");
    ASSERT_TRUE(chainsFile.open(QIODevice::ReadOnly));
    QDataStream cin(&chainsFile);
    cin.setVersion(QDataStream::Qt_4_6);
    ASSERT_TRUE(index.load(cin));
    EXPECT_EQ(sorted(index.find({1, 2})), (QList<int>{102, 103, 103}));
}

TEST_F(ChainsTest, LaterStartsReadTheFilesWithoutTheDatabase)
{
    load();
    host.exec("drop table dtSanadChainEntries");
    host.exec("drop table dtPersons"); // a rebuild would now fail

    ChainsProcessor second(&host, &host, catalogueNames(), 0);
    ASSERT_TRUE(second.backgroundLoad());
    ASSERT_TRUE(second.waitLoaded("test"));
    EXPECT_EQ(second.personNames.value(5), QString("سعد"));
    EXPECT_EQ(sorted(second.chainsIndex.find({5, 7})), QList<int>{100});
}

TEST_F(ChainsTest, DamagedFilesAreBuiltAgainByTheJob)
{
    load();
    for (const char* file : {"/chains.ng", "/persons.map"}) {
        QFile f(host.dataPath() + file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() - 3);
        f.close();
    }
    ChainsProcessor second(&host, &host, catalogueNames(), 0);
    ASSERT_TRUE(second.backgroundLoad());
    ASSERT_TRUE(second.waitLoaded("test"));
    EXPECT_EQ(second.personNames.size(), 6);
    EXPECT_EQ(sorted(second.chainsIndex.find({1})), (QList<int>{100, 102, 102, 103, 103, 104}));
    EXPECT_EQ(host.logLines().filter("is damaged; building it again").size(), 2);

    ChainsProcessor third(&host, &host, catalogueNames(), 0);
    ASSERT_TRUE(third.backgroundLoad());
    ASSERT_TRUE(third.waitLoaded("test"));
    EXPECT_EQ(host.logLines().filter("is damaged").size(), 2); // the rebuilt files read back
}

TEST_F(ChainsTest, FilesThatCannotBeWrittenFailTheStart)
{
    host.dataDir = host.dir.filePath("missing-folder");
    EXPECT_FALSE(processor->backgroundLoad());
    EXPECT_TRUE(host.tasks.isEmpty());
    EXPECT_FALSE(QFile::exists(host.dataDir + "/chains.ng"));
}

TEST_F(ChainsTest, AFailedLoadIsLoggedByEveryUser)
{
    ASSERT_TRUE(QDir(host.dataPath()).mkdir("persons.map")); // exists, cannot be read as a file
    ASSERT_TRUE(processor->backgroundLoad());
    EXPECT_FALSE(processor->waitLoaded("test"));

    Ref<QueryResult> texts, chains;
    QString title;
    const QVariant v = processor->query(chainTerm("all", "5"), texts, chains, title);
    EXPECT_TRUE(v.toString().isNull());
    EXPECT_TRUE(texts.isNull());
    Ref<SearchResult> result;
    EXPECT_FALSE(processor->getSearchResult({chainTerm("all", "5")}, 0, Ref<QueryResult>(), result, title).isValid());
    EXPECT_TRUE(result.isNull());
    EXPECT_TRUE(processor->getTextChains(10)->chains.isEmpty());
    const QStringList log = host.logLines();
    EXPECT_TRUE(log.contains(QString("[%1]::ChainsProcessor not loaded").arg(kQueryPlace)));
    EXPECT_TRUE(log.contains("[Ref<TextChains> ChainsProcessor::getTextChains(qint32)]::ChainsProcessor not loaded"));
}

TEST_F(ChainsTest, NotLoadedBeforeTheJobStarts)
{
    EXPECT_FALSE(processor->waitLoaded("before"));
    EXPECT_TRUE(host.logLines().contains("[before]::ChainsProcessor not loaded"));
}

// The whole path on the sample corpus against the database itself.
TEST(ChainsSample, QueriesAndTextChainsAgreeWithTheDatabase)
{
    const QString sample = testutil::sampleFile(QStringLiteral("6.bin"));
    ASSERT_TRUE(QFile::exists(sample)) << qPrintable(sample);
    ChainsFixtureHost host(QString(), sample);
    ASSERT_TRUE(buildIndexer(host, catalogueNames(), catalogueSql(), host.indexer));
    ChainsProcessor* processor = new ChainsProcessor(&host, &host, catalogueNames(), 0);
    host.registry.insert("chains", Ref<EntityProcessor>(processor));
    ASSERT_TRUE(processor->backgroundLoad());
    ASSERT_TRUE(processor->waitLoaded("test"));

    QSqlQuery q(host.database());
    ASSERT_TRUE(q.exec("select PersonID from dtSanadChainEntries group by PersonID"));
    QList<int> persons;
    while (q.next())
        persons.append(q.value(0).toInt());
    ASSERT_GT(persons.size(), 50);
    const Ref<QueryResult> allTexts = host.indexer->createFullResult("text");
    for (int person : persons) {
        QSqlQuery t(host.database());
        t.prepare("select distinct r.TextNumber from dtSanadChainRel r join dtSanadChainEntries e on "
                  "e.ChainID = r.ChainID where e.PersonID = ?");
        t.addBindValue(person);
        ASSERT_TRUE(t.exec());
        QList<int> expected;
        while (t.next()) {
            if (allTexts->contains(t.value(0).toInt()))
                expected.append(t.value(0).toInt());
        }
        for (const char* order : {"all", "consequent"}) {
            Ref<QueryResult> texts, chains;
            QString title;
            processor->query(chainTerm(order, QString::number(person)), texts, chains, title);
            EXPECT_EQ(members(texts), sorted(expected)) << order << " " << person;
        }
    }

    ASSERT_TRUE(q.exec("select r.TextNumber, r.ChainID from dtSanadChainRel r order by r.TextNumber, r.OrderNumber "
                       "limit 1"));
    ASSERT_TRUE(q.next());
    const int text = q.value(0).toInt(), chain = q.value(1).toInt();
    QSqlQuery n(host.database());
    n.prepare("select p.Name from dtSanadChainEntries e join dtPersons p on p.PersonID = e.PersonID where "
              "e.ChainID = ? order by e.OrderN");
    n.addBindValue(chain);
    ASSERT_TRUE(n.exec());
    QStringList names;
    while (n.next())
        names.append(n.value(0).toString());
    const Ref<TextChains> textChains = processor->getTextChains(text);
    ASSERT_FALSE(textChains->chains.isEmpty());
    EXPECT_EQ(textChains->chains.first(), names);
}

// chains.ng as built from the sample database: every run of one to four
// narrators finds exactly the chains that plain SQL over the entries finds,
// once per occurrence, and each level holds exactly the database's runs.
TEST(ChainsSample, EveryRunOfTheIndexIsARunOfTheDatabase)
{
    const QString sample = testutil::sampleFile(QStringLiteral("6.bin"));
    ASSERT_TRUE(QFile::exists(sample)) << qPrintable(sample);
    ChainsFixtureHost host(QString(), sample);
    ASSERT_TRUE(buildIndexer(host, catalogueNames(), catalogueSql(), host.indexer));
    ChainsProcessor* processor = new ChainsProcessor(&host, &host, catalogueNames(), 0);
    host.registry.insert("chains", Ref<EntityProcessor>(processor));
    ASSERT_TRUE(processor->backgroundLoad());
    ASSERT_TRUE(processor->waitLoaded("test"));
    const NGram<int>& index = processor->chainsIndex;

    for (int length = 1; length <= 4; ++length) {
        QString sql = QStringLiteral("with e as (select ChainID, PersonID, row_number() over (partition by ChainID "
                                     "order by OrderN) as p from dtSanadChainEntries) select e1.ChainID");
        for (int i = 1; i <= length; ++i)
            sql += QStringLiteral(", e%1.PersonID").arg(i);
        sql += QStringLiteral(" from e e1");
        for (int i = 2; i <= length; ++i)
            sql += QStringLiteral(" join e e%1 on e%1.ChainID = e1.ChainID and e%1.p = e1.p + %2").arg(i).arg(i - 1);
        QSqlQuery q(host.database());
        ASSERT_TRUE(q.exec(sql)) << qPrintable(sql);
        QMap<QList<int>, QList<int>> runs;
        while (q.next()) {
            QList<int> run;
            for (int i = 1; i <= length; ++i)
                run.append(q.value(i).toInt());
            runs[run].append(q.value(0).toInt());
        }
        ASSERT_GT(runs.size(), 20) << length;
        const int held = length == 1 ? index.tokenCount() : index.levels.at(length - 1)->runCount();
        EXPECT_EQ(held, runs.size()) << length;
        for (auto it = runs.constBegin(); it != runs.constEnd(); ++it)
            ASSERT_EQ(sorted(index.find(it.key())), sorted(it.value())) << length;
    }
}

// A corpus large enough that the rows are built in parts: 100,000 texts in a reading order of their
// own, chains shared between texts, person 1 in four chains of five, three chains of more narrators
// than a byte counts. The rows must be what plain SQL over the same tables gives: each text of the
// scope in reading order, its found chains in its own order, with the chain's person count; the same
// whether the chain entity holds its ids rising or shuffled.
TEST(ChainsRows, LargeResultsAgreeWithPlainSql)
{
    const int texts = 100000, chainCount = 50000, personCount = 500;
    ChainsFixtureHost host(
        QStringLiteral(
            "create table dtPersons (PersonID integer, Name text);"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %3) "
            "insert into dtPersons select i, 'راو ' || i from n;"
            "create table dtSanadChainEntries (ChainID integer, PersonID integer, OrderN integer);"
            "with recursive c(i) as (select 1 union all select i + 1 from c where i < %2), "
            "j(k) as (select 1 union all select k + 1 from j where k < 5) "
            "insert into dtSanadChainEntries select i, (i * k * 31) % %4 + 2, k from c, j where k <= 2 + i % 4;"
            "insert into dtSanadChainEntries select ChainID, 1, 0 from dtSanadChainEntries where OrderN = 1 and "
            "ChainID % 5 <> 0;"
            "with recursive p(i) as (select 2 union all select i + 1 from p where i < 301) "
            "insert into dtSanadChainEntries select c.ChainID, p.i, 10 + p.i from p, "
            "(select 7 as ChainID union all select 20001 union all select 49999) c;"
            "create index EntriesByChain on dtSanadChainEntries (ChainID);"
            "create index EntriesByPerson on dtSanadChainEntries (PersonID);"
            "create table dtSanadChainRel (TextNumber integer, ChainID integer, OrderNumber integer);"
            "with recursive t(i) as (select 1 union all select i + 1 from t where i < %1), "
            "j(k) as (select 1 union all select k + 1 from j where k < 3) "
            "insert into dtSanadChainRel select i, ((i * 3 + k) * 13) % %2 + 1, k from t, j where k <= 1 + i % 3;"
            "create table ReadingOrder (TextNumber integer primary key, Position integer);"
            "with recursive t(i) as (select 1 union all select i + 1 from t where i < %1) "
            "insert into ReadingOrder select i, (i * 37) % %1 from t")
            .arg(texts)
            .arg(chainCount)
            .arg(personCount)
            .arg(personCount - 1));
    const CatalogueNames n = catalogueNames();
    auto column = [&host](const QString& sql) {
        QList<int> ids;
        QSqlQuery q(host.database());
        EXPECT_TRUE(q.exec(sql)) << qPrintable(sql);
        while (q.next())
            ids.append(q.value(0).toInt());
        return ids;
    };
    auto rows = [&host](const QString& sql) {
        QMap<int, QList<int>> map;
        QSqlQuery q(host.database());
        EXPECT_TRUE(q.exec(sql)) << qPrintable(sql);
        while (q.next())
            map[q.value(0).toInt()].append(q.value(1).toInt());
        return map;
    };
    for (const char* chainOrder : {"ChainID", "(ChainID * 7919) % 50021"}) {
        host.indexer = Ref<Indexer>(new Indexer());
        Indexer& ix = *host.indexer;
        ix.addEntity(n.text, Array<int>(column("select TextNumber from ReadingOrder order by Position")));
        const QString chainIds =
            QStringLiteral("select ChainID from dtSanadChainEntries group by ChainID order by %1").arg(chainOrder);
        ix.addEntity(n.chains, Array<int>(column(chainIds)));
        ix.addEntity(n.persons, Array<int>(column("select PersonID from dtPersons order by PersonID")));
        ix.addEntity(n.connections, Array<int>(QList<int>{1}));
        addMapRelation(ix, n.chainsPersons, n.chains, n.persons,
                       rows("select ChainID, PersonID from dtSanadChainEntries order by ChainID, OrderN"));
        addInverse(ix, n.chainsPersons, n.chainsPersonsInverse);
        addMapRelation(ix, n.textChains, n.text, n.chains,
                       rows("select TextNumber, ChainID from dtSanadChainRel order by TextNumber, OrderNumber"));
        addInverse(ix, n.textChains, n.textChainsInverse);
        addMapRelation(ix, n.textConnections, n.text, n.connections, {});
        addMapRelation(ix, n.connectionsText, n.connections, n.text, {});
        ChainsProcessor* processor = new ChainsProcessor(&host, &host, n, ix.getEntity(n.chains)->number);
        host.registry.insert(QStringLiteral("chains"), Ref<EntityProcessor>(processor));
        ASSERT_TRUE(processor->backgroundLoad());
        ASSERT_TRUE(processor->waitLoaded(QStringLiteral("test")));

        struct Case {
            const char* persons;
            const char* scope; // texts of the scope, as a condition on TextNumber; empty: every text
        };
        const QList<Case> cases = {
            {"1", ""},
            {"1", "TextNumber % 7 <> 0"},
            {"1,33", ""}, // chains holding both
            {"64", ""},   // a few hundred texts: one part
            {"1", "TextNumber > 99990"},
        };
        for (const Case& c : cases) {
            const QStringList persons = QString::fromLatin1(c.persons).split(QLatin1Char(','));
            QString found =
                QStringLiteral("select ChainID from dtSanadChainEntries where PersonID = %1").arg(persons[0]);
            for (int i = 1; i < persons.size(); ++i)
                found += QStringLiteral(" intersect select ChainID from dtSanadChainEntries where PersonID = %1")
                             .arg(persons[i]);
            const QString scope = QString::fromLatin1(c.scope);
            QSqlQuery q(host.database());
            ASSERT_TRUE(q.exec(QStringLiteral("select r.ChainID, r.TextNumber, (select count(*) from "
                                              "dtSanadChainEntries e where e.ChainID = r.ChainID) from dtSanadChainRel "
                                              "r join ReadingOrder o on o.TextNumber = r.TextNumber where r.ChainID in "
                                              "(%1)%2 order by o.Position, r.OrderNumber")
                                   .arg(found, scope.isEmpty() ? QString() : QStringLiteral(" and r.") + scope)))
                << c.persons;
            QList<int> chains, owners, lines;
            while (q.next()) {
                chains.append(q.value(0).toInt());
                owners.append(q.value(1).toInt());
                lines.append(q.value(2).toInt());
            }
            Ref<QueryResult> restriction;
            if (scope.isEmpty()) {
                restriction = ix.createFullResult(n.text);
            } else {
                restriction = ix.createEmptyResult(n.text);
                restriction->addList(column(QStringLiteral("select TextNumber from ReadingOrder where ") + scope));
            }
            Ref<SearchResult> result;
            QString title;
            processor->getSearchResult({chainTerm("all", QString::fromLatin1(c.persons))}, 0, restriction, result,
                                       title);
            ASSERT_FALSE(result.isNull()) << c.persons;
            ASSERT_EQ(result->data.size(), 2);
            EXPECT_EQ(toList(result->data[0]), chains) << c.persons << " " << c.scope << " " << chainOrder;
            EXPECT_EQ(toList(result->data[1]), owners) << c.persons << " " << c.scope << " " << chainOrder;
            EXPECT_EQ(toList(result->lineCounts), lines) << c.persons << " " << c.scope << " " << chainOrder;
            if (QLatin1String(c.persons) == QLatin1String("1") && scope.isEmpty()) {
                EXPECT_GT(QSet<int>(owners.begin(), owners.end()).size(), 65536); // enough texts to be built in parts
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](int n) { return n > 255; }))
                    << "a chain longer than a byte counts is among the rows";
            }
        }
    }
}

} // namespace
