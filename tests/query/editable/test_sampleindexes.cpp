// The editable indexes over a copy of the sample corpus: every list has items,
// every occurrence marks exactly the words its ranges name.
#include "query/editable/editableindexhost.h"
#include "tests/testutil/testdata.h"
#include "query/editable/textindex.h"
#include "storage/sql/sqlitedriver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

// Serves the indexes from a private copy of the sample database, because the test ends with a
// merge that rewrites its rows.
class SampleHost : public IEditableIndexHost {
public:
    SampleHost()
    {
        zvn::sql::registerSqliteDriver();
        copied = QFile::copy(testutil::sampleData() + QStringLiteral("/6.bin"), dir.filePath(QStringLiteral("6.bin")));
        // QFile::copy carries the source's permissions over, so a read-only sample would give a
        // copy that the merge could not write to.
        QFile(dir.filePath(QStringLiteral("6.bin"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    ~SampleHost() override
    {
        {
            // The handle lives in a block of its own: removeDatabase needs every QSqlDatabase copy
            // of the connection gone, or Qt warns that it is still in use. The false keeps this
            // lookup from opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("editable-sample"), false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("editable-sample"));
    }
    // The host's connection only while it is to be had.
    QSqlDatabase database() override
    {
        bool open = false;
        QSqlDatabase db = getDatabase(&open);
        return open ? db : QSqlDatabase();
    }
    QString dataFile(const QString& name) const override { return dir.filePath(name); }
    // Registers the connection on the first call and finds it by name afterwards, opening it when
    // needed. The handle is returned even if opening failed; isOpen tells the difference and may
    // be null.
    QSqlDatabase getDatabase(bool* isOpen)
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("editable-sample"), false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()),
                                           QStringLiteral("editable-sample"));
            db.setDatabaseName(dir.filePath(QStringLiteral("6.bin")));
        }
        if (!db.isOpen())
            db.open();
        if (isOpen)
            *isOpen = db.isOpen();
        return db;
    }
    QString getTextTitle(qint32 textNumber) override { return QString::number(textNumber); }
    // A failed query and a text without a row both give an empty string.
    QString getTextHeadWords(qint32 textNumber) override
    {
        QSqlQuery q(getDatabase(nullptr));
        q.prepare(QStringLiteral("select headWords from dtXmlText where TextNumber = ?"));
        q.addBindValue(textNumber);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
    // Gives -1 for a failed statement, so a failure cannot pass for a count of 0.
    int scalar(const QString& sql)
    {
        QSqlQuery q(getDatabase(nullptr));
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    // Members are destroyed after the destructor's body, so the connection is closed before the
    // folder and its database file are removed.
    QTemporaryDir dir;
    bool copied = false;
};

} // namespace

TEST(SampleIndexes, EveryListAndOccurrenceMatchesTheDatabase)
{
    SampleHost host;
    ASSERT_TRUE(host.copied);
    std::unique_ptr<ITextIndex> lists[] = {
        std::make_unique<PlacesIndex>(&host), std::make_unique<CommunitiesIndex>(&host),
        std::make_unique<DatesIndex>(&host), std::make_unique<StrangeWordsIndex>(&host),
        std::make_unique<MatenNamesIndex>(&host)};
    for (const auto& list : lists) {
        const QList<IndexItem> items = list->items();
        // The expected size is counted in dtRelations, not in the list's own table: an entity with
        // many occurrences counts once, and one that never occurs does not count.
        const int distinct = host.scalar(QStringLiteral("select count(distinct EntityID) from dtRelations r join "
                                                        "dtIndices i on i.IndexID = r.IndexID where i.IndexName = '%1'")
                                             .arg(list->indexName()));
        // Stops on 0 and on the -1 of a failed query; otherwise an empty list could match an empty
        // count and check nothing.
        ASSERT_GT(distinct, 0) << qPrintable(list->indexName());
        EXPECT_EQ(items.size(), distinct) << qPrintable(list->indexName());
        for (const IndexItem& item : items) {
            EXPECT_EQ(item.values.size(), list->columnTitles().size());
            const QList<IndexOccurrence> found = list->occurrences(item.id);
            ASSERT_FALSE(found.isEmpty()) << qPrintable(list->indexName()) << " " << item.id;
            for (const IndexOccurrence& occurrence : found) {
                EXPECT_TRUE(occurrence.snippet.startsWith(QLatin1Char(' ')));
                // Every range opens and closes its mark once.
                EXPECT_EQ(occurrence.snippet.count(QLatin1Char('$')), occurrence.snippet.count(QLatin1Char('#')))
                    << qPrintable(occurrence.snippet);
                EXPECT_GT(occurrence.snippet.count(QLatin1Char('$')), 0) << qPrintable(occurrence.snippet);
                // The marked words are the words of the ranges, in range order.
                const QStringList words = headWordList(host.getTextHeadWords(occurrence.textNumber));
                QStringList expected;
                QSqlQuery q(host.getDatabase(nullptr));
                // Sorted by RangeStart because the marks are read from the snippet left to right,
                // and the two lists are compared position by position.
                q.prepare("select RangeStart, RangeEnd from dtRelations where TextNumber = ? and EntityID = ? and "
                          "IndexID = (select IndexID from dtIndices where IndexName = ?) order by RangeStart");
                q.addBindValue(occurrence.textNumber);
                q.addBindValue(item.id);
                q.addBindValue(list->indexName());
                ASSERT_TRUE(q.exec());
                // RangeEnd is the last word itself, hence the + 1: a range of 10 to 11 takes
                // mid(10, 2), two words.
                while (q.next())
                    expected << words.mid(q.value(0).toInt(), q.value(1).toInt() - q.value(0).toInt() + 1).join(' ');
                QStringList marked;
                // Captures what stands between a $ and the next #, without the signs: "$w0# w1 $w5
                // w6#" gives "w0" and "w5 w6".
                QRegularExpressionMatchIterator it = QRegularExpression("\\$([^#]*)#").globalMatch(occurrence.snippet);
                while (it.hasNext())
                    marked << it.next().captured(1);
                EXPECT_EQ(marked, expected) << qPrintable(occurrence.snippet);
            }
        }
    }

    // Merging every place into the first leaves one item with all occurrences.
    PlacesIndex places(&host);
    const QList<IndexItem> before = places.items();
    ASSERT_GT(before.size(), 1);
    int target = before[0].id;
    QList<int> sources;
    // Starts at 1, as item 0 is the target and must not be among its own sources.
    for (int i = 1; i < before.size(); ++i)
        sources << before[i].id;
    // Counted before the merge. A merge changes the entity of a row, not the number of rows, so
    // the same total must be found under the target afterwards; a smaller one would mean lost or
    // unmoved occurrences.
    const int rows = host.scalar(
        "select count(*) from dtRelations where IndexID = (select IndexID from dtIndices where IndexName = 'places')");
    EXPECT_TRUE(places.mergeItems(target, sources));
    // Stops the test before the next line reads element 0 of a list that could be empty.
    ASSERT_EQ(places.items().size(), 1);
    EXPECT_EQ(places.items()[0].id, target);
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from dtRelations where IndexID = (select IndexID from "
                                         "dtIndices where IndexName = 'places') and EntityID = %1")
                              .arg(target)),
              rows);
}
