// The famous-texts processor over a small database and indexer: phrase
// look-up of subjects, titles, scope, the result table and its cells.
#include "search/processors/famous/famouscreators.h"
#include "search/processors/famous/famousprocessor.h"
#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"
#include "storage/sql/sqlitedriver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Each instance has its own temporary folder and its own connection, so a table dropped in one
// test is still there in the next. The database is created on the first call of database(), not in
// the constructor.
class SqlCacheHost : public virtual IAppHost {
public:
    // Qt keeps connection names in one process-wide registry. The fresh UUID keeps two hosts in
    // the same process from picking up each other's database.
    SqlCacheHost() : connection(QStringLiteral("famous-test-") + QUuid::createUuid().toString())
    {
        zvn::sql::registerSqliteDriver();
    }
    ~SqlCacheHost() override
    {
        {
            // The inner block ends the life of this handle before removeDatabase(), because Qt
            // warns and breaks queries when a connection is removed while a handle still refers to
            // it. Passing false avoids opening a closed connection merely to close it.
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    QString dataPath() const { return dir.path(); }
    QString dataFile(const QString& name) const override { return dataPath() + QLatin1Char('/') + name; }
    // The first call registers the connection and later calls look it up by name. A failed open is
    // not reported here; it shows when a statement run through exec() returns false.
    QSqlDatabase database() override
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), connection);
            db.setDatabaseName(dir.filePath(QStringLiteral("6.bin")));
        }
        if (!db.isOpen())
            db.open();
        return db;
    }
    void writeLog(const QString& line) override { log << line; }
    bool exec(const QString& sql)
    {
        QSqlQuery q(database());
        return q.exec(sql);
    }

    QTemporaryDir dir;
    QString connection;
    QStringList log;
};

// Texts 1..8; named texts 2, 4, 6, 7. Text 2 and 6 share the word "الأعمال".
class Host : public IProcessorHost, public IFamousHost {
public:
    Host() : cacheHost(std::make_shared<SqlCacheHost>())
    {
        initQueries(catalogueNames, catalogueSql);
        // The table has to be filled before a processor loads, since the first backgroundLoad() in
        // a fresh folder reads the subjects from it.
        cacheHost->exec("create table dtFamous (TextNumber integer primary key, Subject text)");
        cacheHost->exec(u("insert into dtFamous values (2, 'حديث إنما الأعمال بالنيات'), (4, 'حديث بدء الوحى'), "
                          "(6, 'حديث الأعمال الصالحة'), (7, 'حديث جبريل')"));
        indexer = Ref<Indexer>(new Indexer());
        const Ref<Entity> text = indexer->addEntity("text", Array<int>(QVector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        const Ref<Entity> famous = indexer->addEntity("famous", Array<int>(QVector<int>{2, 4, 6, 7}));
        const Array<int> ids(QVector<int>{2, 4, 6, 7});
        const Array<int> offsets(QVector<int>{0, 1, 2, 3});
        // Relations take the two entities, so those are added first. Both directions map a number
        // to itself with one value per id: id 6 stands at index 2, its offset is 2, and the value
        // there is again 6. That is why the tests can expect equal famous and text numbers.
        indexer->addRelation("famous-text", famous, text, ids, Array<int>(QVector<int>{2, 4, 6, 7}), offsets);
        indexer->addRelation("text-famous", text, famous, ids, Array<int>(QVector<int>{2, 4, 6, 7}), offsets);
    }

    Ref<EntityProcessor> entityProcessor(const QString&) const override { return Ref<EntityProcessor>(); }
    Ref<Indexer> getIndexer() const override { return indexer; }
    // Hands out the same object that owns the temporary folder, which is how the cache file ends
    // up where the tests look for it.
    std::shared_ptr<IAppHost> indexCacheHost() override { return cacheHost; }
    QSqlDatabase database() override { return cacheHost->database(); }
    QString dataFile(const QString& name) const override { return cacheHost->dataFile(name); }
    const CatalogueNames& names() const override { return catalogueNames; }
    // Other keys give a null string, so the expected title can appear only if the processor asks
    // with the key "famous".
    QString indexKindTitle(const QString& key) const override
    {
        return key == "famous" ? u("الأحاديث المسماة") : QString();
    }

    std::shared_ptr<SqlCacheHost> cacheHost;
    Ref<Indexer> indexer;
    CatalogueNames catalogueNames;
    CatalogueSql catalogueSql;
};

class FamousTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same host object is passed in two roles, as processor host and as the source of the
        // famous-list services. 17 is the entity number.
        processor.reset(new FamousProcessor(&host, "famous", 17, &host));
        // A fatal failure inside SetUp() makes GoogleTest skip the test body, so no test runs on a
        // processor that did not load.
        ASSERT_TRUE(processor->backgroundLoad());
    }

    QueryTerms subjectTerm(const QString& subject) const
    {
        return {QueryTerm{{"_entityType", "famous"}, {"subject", subject}}};
    }

    // A null restriction means the whole collection. The returned reference stays null when
    // getSearchResult() makes no result, so callers assert on it before reading rows.
    Ref<SearchResult> search(const QString& subject, const Ref<QueryResult>& restriction = Ref<QueryResult>())
    {
        Ref<SearchResult> result;
        QString title;
        processor->getSearchResult(subjectTerm(subject), 0, restriction, result, title);
        return result;
    }

    // Members are destroyed in reverse order. The processor was given the host's address, so the
    // host must stay declared before it.
    Host host;
    std::unique_ptr<FamousProcessor> processor;
};

// The expected texts are listed in ascending order, because they are compared element by element
// with the result's array.
struct SubjectCase {
    const char* subject;
    QVector<int> texts;
};

const SubjectCase kSubjects[] = {
    {"الأعمال", {2, 6}},   {"إنما الأعمال", {2}},                     // adjacent and in order
    {"الأعمال إنما", {}},                                             // reversed
    {"حديث الأعمال", {6}},                                            // text 2 has a word between them
    {"الأعم", {}},                                                    // part of a stored word
    {"جبريل", {7}},        {"مفقود", {}},         {"", {2, 4, 6, 7}}, // blank finds every named text
    {"   ", {2, 4, 6, 7}},
};

} // namespace

TEST_F(FamousTest, SubjectWordsFindNamedTextsAsAPhrase)
{
    for (const SubjectCase& c : kSubjects) {
        Ref<QueryResult> texts;
        Ref<QueryResult> famous;
        QString title;
        // The answer comes back through the three reference arguments; the returned QVariant stays
        // invalid even when texts are found.
        const QVariant value = processor->query(subjectTerm(u(c.subject))[0], texts, famous, title);
        EXPECT_FALSE(value.isValid()) << c.subject;
        // A subject without matches must still give a result object, only an empty one. Null is
        // kept for a term that has no subject at all.
        ASSERT_FALSE(texts.isNull()) << c.subject;
        ASSERT_FALSE(famous.isNull()) << c.subject;
        // Both results hold the same numbers in this data, so the entity names are what shows that
        // the two were not swapped.
        EXPECT_EQ(texts->entity->name, "text");
        EXPECT_EQ(famous->entity->name, "famous");
        const Array<int> found = texts->toArray();
        EXPECT_EQ(QVector<int>(found.data(), found.data() + found.size()), c.texts) << c.subject;
        const Array<int> own = famous->toArray();
        EXPECT_EQ(QVector<int>(own.data(), own.data() + own.size()), c.texts) << c.subject;

        // The one-result form answers the same texts.
        Ref<QueryResult> viaForwarder;
        QString title2;
        processor->query(subjectTerm(u(c.subject))[0], viaForwarder, title2);
        ASSERT_FALSE(viaForwarder.isNull());
        EXPECT_EQ(viaForwarder->count(), int(c.texts.size())) << c.subject;
    }
}

TEST_F(FamousTest, TitleIsTheGivenOneOrBuiltFromKindAndSubject)
{
    Ref<QueryResult> texts;
    QString title;
    // The double space between the words must survive in the title, which quotes the subject as
    // given. The term also has no "_entityType", and the query answers it all the same.
    processor->query(QueryTerm{{"subject", u("بدء  الوحى")}}, texts, title);
    EXPECT_EQ(title, u("فهرس الأحاديث المسماة عن (بدء  الوحى)"));

    // A "queryTitle" in the term replaces the built title entirely, and the title left by the
    // previous query is overwritten.
    processor->query(QueryTerm{{"subject", u("بدء")}, {"queryTitle", u("عنوان خاص")}}, texts, title);
    EXPECT_EQ(title, u("عنوان خاص"));
}

TEST_F(FamousTest, TermWithoutSubjectLeavesEverythingUnchanged)
{
    // Starting from a full result makes any overwrite visible. The second reference in `kept`
    // holds the object alive, so a new result could not turn up at the same address and pass the
    // pointer comparison.
    Ref<QueryResult> texts = host.indexer->createFullResult("text");
    Ref<QueryResult> famous;
    QString title = "before";
    // The term does carry a "queryTitle", so the unchanged title below shows that a missing
    // subject stops the query before the title is set. A blank subject is different: it finds all
    // the named texts.
    const QueryTerm term{{"_entityType", "famous"}, {"queryTitle", "t"}};
    const Ref<QueryResult> kept = texts;
    EXPECT_FALSE(processor->query(term, texts, famous, title).isValid());
    EXPECT_EQ(texts.get(), kept.get());
    EXPECT_TRUE(famous.isNull());
    EXPECT_EQ(title, "before");

    Ref<SearchResult> result;
    processor->getSearchResult({term}, 0, Ref<QueryResult>(), result, title);
    EXPECT_TRUE(result.isNull());
}

TEST_F(FamousTest, ResultTablePairsEachTextWithItsFamousId)
{
    // This word begins all four stored subjects, hence four rows.
    const Ref<SearchResult> result = search(u("حديث"));
    ASSERT_FALSE(result.isNull());
    ASSERT_EQ(result->columnCount(), 2);
    EXPECT_EQ(result->columns[0]->title, u("المسمى"));
    EXPECT_EQ(result->columns[0]->entityType, "famous");
    EXPECT_EQ(result->columns[1]->title, u("الموطن"));
    EXPECT_EQ(result->columns[1]->entityType, "text");
    EXPECT_EQ(result->columns[1]->kind, 1);
    EXPECT_EQ(result->entityType, "famous");
    ASSERT_EQ(result->rowCount(), 4);
    // Equality alone would also hold for two columns left at zero, so the second check rules that
    // out.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(result->data[0][row], result->data[1][row]);
        EXPECT_NE(result->data[0][row], 0);
    }
    EXPECT_EQ(result->data[1][0], 2);
    EXPECT_EQ(result->data[1][3], 7);
    EXPECT_EQ(result->terms.size(), 1);
}

TEST_F(FamousTest, RestrictionLimitsRows)
{
    Ref<QueryResult> scope = host.indexer->createEmptyResult("text");
    // The subject finds texts 2 and 6, and the scope shares only 6 with them. Texts 1 and 3 are in
    // scope but are not named, so they add no rows.
    scope->addList({1, 3, 6});
    const Ref<SearchResult> some = search(u("الأعمال"), scope);
    ASSERT_FALSE(some.isNull());
    ASSERT_EQ(some->rowCount(), 1);
    EXPECT_EQ(some->data[1][0], 6);
    EXPECT_EQ(some->data[0][0], 6);

    Ref<QueryResult> elsewhere = host.indexer->createEmptyResult("text");
    elsewhere->addList({1, 3});
    const Ref<SearchResult> none = search(u("الأعمال"), elsewhere);
    ASSERT_FALSE(none.isNull());
    // An empty intersection still gives the complete table layout, with both columns and no rows.
    EXPECT_EQ(none->columnCount(), 2);
    EXPECT_EQ(none->rowCount(), 0);

    const Ref<SearchResult> nothing = search(u("مفقود"));
    ASSERT_FALSE(nothing.isNull());
    EXPECT_EQ(nothing->rowCount(), 0);
}

TEST_F(FamousTest, CellsShowTheStoredSubjectAndRowsPointAtTheirText)
{
    const Ref<SearchResult> result = search(u("الأعمال"));
    ASSERT_EQ(result->rowCount(), 2);

    // The third argument is the row. Rows run 2, 6 here, so row 1 is text 6. The last argument
    // selects the cell's content: 1 gives the stored subject, and 2 below gives nothing.
    const HighlightedString subject = processor->getViewText(result, 0, 1, 1);
    ASSERT_EQ(subject.parts.size(), 1);
    EXPECT_EQ(subject.parts[0], u("حديث الأعمال الصالحة"));
    // A subject cell has a mark array of length zero, whereas the empty cell below has a null one.
    // Code that reads marks has to tell these apart.
    EXPECT_FALSE(subject.marks.isNull());
    EXPECT_EQ(subject.marks.size(), 0);

    const HighlightedString other = processor->getViewText(result, 0, 1, 2);
    EXPECT_TRUE(other.parts.isEmpty());
    EXPECT_TRUE(other.marks.isNull());

    const Ref<HitMarks> hit = processor->getHitText(result, 1);
    ASSERT_FALSE(hit.isNull());
    EXPECT_EQ(hit->textNumber, 6);
    EXPECT_EQ(hit->entityType, "famous");
    EXPECT_TRUE(hit->markRanges.isEmpty());
    EXPECT_TRUE(hit->markValues.isEmpty());
    EXPECT_TRUE(hit->markOffsets.isEmpty());

    // Through the result, as the table's delegate asks.
    EXPECT_EQ(processor->getResultEntityType(), "text");
    Ref<MarksListInfo> info(new MarksListInfo);
    EXPECT_FALSE(processor->getEntitiesInfo(6, Ref<TextData>(), info));
}

TEST_F(FamousTest, CacheFileIsBuiltOnceAndReadAfterwards)
{
    const QString file = host.cacheHost->dir.filePath("famous.ng");
    ASSERT_TRUE(QFile::exists(file));
    // Later runs read the file: the table is no longer needed.
    ASSERT_TRUE(host.cacheHost->exec("drop table dtFamous"));
    // This processor shares the folder with the one from SetUp(). With the table gone, the cache
    // file is the remaining source of the subjects, so a successful load shows that it was read.
    FamousProcessor again(&host, "famous", 17, &host);
    ASSERT_TRUE(again.backgroundLoad());
    Ref<QueryResult> texts;
    QString title;
    again.query(QueryTerm{{"subject", u("جبريل")}}, texts, title);
    ASSERT_FALSE(texts.isNull());
    EXPECT_EQ(texts->count(), 1);
    EXPECT_TRUE(texts->contains(7));
}

TEST(FamousLoad, FailsWithoutFileOrTable)
{
    // The fixture is not used because its SetUp() would already have written the cache file. This
    // host's folder is new, so once the table is dropped neither source exists.
    Host host;
    ASSERT_TRUE(host.cacheHost->exec("drop table dtFamous"));
    FamousProcessor processor(&host, "famous", 17, &host);
    EXPECT_FALSE(processor.backgroundLoad());
}

namespace {
// Implements the general processor host but not IFamousHost, which makes it the counterpart of
// Host in the creator test.
class PlainHost : public IProcessorHost {
public:
    Ref<EntityProcessor> entityProcessor(const QString&) const override { return Ref<EntityProcessor>(); }
    Ref<Indexer> getIndexer() const override { return Ref<Indexer>(); }
    // Neither a connection nor a data folder.
    QSqlDatabase database() override { return {}; }
    QString dataFile(const QString& name) const override { return name; }
};
} // namespace

TEST(FamousCreators, CreatesTheProcessorForAnApplicationThatHostsIt)
{
    Host host;
    ProcessorCreators table;
    addFamousCreators(table, &host);
    ASSERT_TRUE(table.contains("FamousProcessor"));
    TableProcessorFactory factory(table);

    // The first field is the key looked up in the creators table; the created processor takes the
    // name "famous", and its number comes from the inputs.
    ProcessorRow row{"FamousProcessor", "famous", "famous", ProcessorMaker::Constructor};
    ProcessorInputs inputs;
    inputs.app = &host;
    inputs.entityNumber = 17;
    const Ref<EntityProcessor> made = factory.create(row, inputs);
    ASSERT_FALSE(made.isNull());
    EXPECT_NE(dynamic_cast<FamousProcessor*>(made.get()), nullptr);
    EXPECT_EQ(made->name, "famous");
    EXPECT_EQ(made->entityNumber, 17);

    // Without the famous-list services nothing is made.
    ProcessorCreators bare;
    addFamousCreators(bare, nullptr);
    PlainHost plain;
    inputs.app = &plain;
    // The factory answers with a null reference rather than a half-built processor, so its callers
    // have to check what create() returns.
    EXPECT_TRUE(TableProcessorFactory(bare).create(row, inputs).isNull());
}
