// The famous-texts processor over the sample corpus with the catalogue's
// indexer: every word run of every stored subject finds exactly the named
// texts whose subject holds that run, as a brute-force word match says.
#include "query/engine/catalogue.h"
#include "tests/testutil/testdata.h"
#include "search/processors/famous/famousprocessor.h"
#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"
#include "storage/sql/sqlitedriver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <set>

namespace {

// The name is fixed, so two SampleHost objects alive at once in one process would share a
// connection.
const char* const kConnection = "famous-sample";

class SampleHost : public ICatalogueHost, public IProcessorHost, public IFamousHost {
public:
    SampleHost()
    {
        zvn::sql::registerSqliteDriver();
        // The test works on a copy in the temporary folder and leaves the sample data untouched. A
        // constructor cannot return the outcome, so it is kept for the test to assert before
        // anything uses the database.
        copied = QFile::copy(testutil::sampleData() + QStringLiteral("/6.bin"), dataFile("6.bin"));
        initQueries(catalogueNames, catalogueSql);
    }
    ~SampleHost() override
    {
        // The handle used for closing is local to closeDatabase() and is gone when that returns,
        // so the connection can then be removed without a live handle.
        closeDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    }

    QSqlDatabase database() override
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), QLatin1String(kConnection));
            db.setDatabaseName(dataFile("6.bin"));
        }
        if (!db.isOpen())
            db.open();
        return db;
    }
    // The connection stays registered after this; the next database() call opens it again.
    void closeDatabase() override
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
        if (db.isValid())
            db.close();
    }
    QString dataFile(const QString& name) const override { return dir.filePath(name); }
    QString dataPath() const { return dir.path(); }
    void indexProgress(qint32) override {}
    void progress(const QString&, qint32, qint32) override {}
    void writeLog(const QString& line) override { log << line; }

    Ref<EntityProcessor> entityProcessor(const QString&) const override { return Ref<EntityProcessor>(); }
    Ref<Indexer> getIndexer() const override { return indexer; }
    std::shared_ptr<IAppHost> indexCacheHost() override
    {
        // The host lives on the test's stack, so the shared pointer gets a deleter that does
        // nothing. An ordinary one would destroy the host when the last copy went.
        return std::shared_ptr<IAppHost>(static_cast<IAppHost*>(this), [](IAppHost*) {});
    }
    const CatalogueNames& names() const override { return catalogueNames; }
    QString indexKindTitle(const QString&) const override { return QString::fromUtf8("الأحاديث المسماة"); }

    QTemporaryDir dir;
    bool copied = false;
    QStringList log;
    CatalogueNames catalogueNames;
    CatalogueSql catalogueSql;
    Ref<Indexer> indexer;
};

bool holdsRun(const QStringList& words, const QStringList& run)
{
    // With four words and a run of two, i goes from 0 to 2. A run longer than the subject never
    // enters the loop and gives false.
    for (int i = 0; i + run.size() <= words.size(); ++i) {
        if (words.mid(i, run.size()) == run)
            return true;
    }
    return false;
}

} // namespace

TEST(FamousSample, EveryWordRunOfEverySubjectFindsItsTexts)
{
    SampleHost host;
    ASSERT_TRUE(host.copied);
    // Fills host.indexer, which the next line reads for the entity number, so the processor cannot
    // be built earlier.
    ASSERT_TRUE(buildIndexer(host, host.catalogueNames, host.catalogueSql, host.indexer));
    FamousProcessor processor(&host, "famous", host.indexer->getEntity("famous")->number, &host);
    ASSERT_TRUE(processor.backgroundLoad());

    QMap<int, QStringList> subjects;
    QSqlQuery q(host.database());
    // Rows naming a text that is not in dtText are left out of the expectation, because the search
    // is expected to return existing texts.
    ASSERT_TRUE(q.exec("select TextNumber, Subject from dtFamous where TextNumber in (select TextNumber from dtText)"));
    while (q.next())
        subjects[q.value(0).toInt()] = q.value(1).toString().split(' ', Qt::SkipEmptyParts);
    // Without this check an empty table would leave no runs, and the test would pass without
    // comparing anything.
    ASSERT_GT(subjects.size(), 2);

    std::set<QString> runs;
    for (const QStringList& words : subjects) {
        // Runs of one and two words are tried: a subject "a b c" gives a, b, c, "a b" and "b c".
        // The set drops runs shared by several subjects, so each is searched once.
        for (int length = 1; length <= 2; ++length) {
            for (int i = 0; i + length <= words.size(); ++i)
                runs.insert(words.mid(i, length).join(' '));
        }
    }
    for (const QString& run : runs) {
        std::set<int> expected;
        for (auto it = subjects.constBegin(); it != subjects.constEnd(); ++it) {
            if (holdsRun(it.value(), run.split(' ')))
                expected.insert(it.key());
        }
        Ref<SearchResult> result;
        QString title;
        processor.getSearchResult({QueryTerm{{"_entityType", "famous"}, {"subject", run}}}, 0, Ref<QueryResult>(),
                                  result, title);
        ASSERT_FALSE(result.isNull()) << qPrintable(run);
        // Collected as a set because the comparison below is about which texts are found, not
        // their order. It fails for a missing text as well as for an extra one.
        std::set<int> rows;
        for (int row = 0; row < result->rowCount(); ++row) {
            const int text = result->data[1][row];
            rows.insert(text);
            // dtFamous keys named texts by their text number.
            EXPECT_EQ(result->data[0][row], text);
            // value(0) gives an empty string when the cell has no parts, so that case fails as a
            // mismatch instead of stopping the program. Joining with one space expects stored
            // subjects to be single-spaced.
            EXPECT_EQ(processor.getViewText(result, 0, row, 1).parts.value(0), subjects[text].join(' '));
        }
        EXPECT_EQ(rows, expected) << qPrintable(run);
    }
}
