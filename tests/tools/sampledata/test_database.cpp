// The generated sample database: every table consistent with the others, and the
// content that the viewer's features rely on.
#include "dbcheck.h"
#include "tests/testutil/testdata.h"
#include "corpus.h"
#include "sampledb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace sampledata;

namespace {

// Checks the sample database both as the build staged it and as writeDatabase produces it from the
// corpus files and the schema. The staged file is only queried; tests that write or damage a
// database do so in a temporary directory of their own, through writeScaled. dbcheck::check judges
// consistency between tables, while direct SQL looks for particular content. One test breaks rows
// on purpose, which shows that an empty result from the checker means something.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

QString stagedDb()
{
    return testutil::sampleData() + "/6.bin";
}

// The source directory macro must be a string literal, since it is joined to the file name at
// compile time. A file that cannot be opened gives a null string, not a test failure at this
// point.
QString schema()
{
    QFile f(ZVN_SAMPLEDATA_SOURCE "/schema.sql");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Writes the corpus (scaled to `total` texts) into dir and returns the path;
// *lastReal is the corpus's highest text number.
QString writeScaled(const QTemporaryDir& dir, int total, int* lastReal = nullptr)
{
    Corpus c;
    QString error;
    // EXPECT, not ASSERT: the fatal macros return without a value, which does not compile in a
    // function that returns a QString. After a failed load the function therefore carries on, and
    // the caller still gets a path.
    EXPECT_TRUE(loadCorpus(ZVN_SAMPLEDATA_SOURCE "/corpus", &c, &error)) << error.toStdString();
    WriteOptions o;
    o.totalTexts = total;
    const QString path = dir.filePath("6.bin");
    if (lastReal) {
        *lastReal = 0;
        // Text numbers come from the block headers and need not be consecutive, so the maximum is
        // taken instead of the count.
        for (const Text& t : c.texts)
            *lastReal = std::max(*lastReal, t.number);
    }
    EXPECT_TRUE(writeDatabase(c, schema(), path, o, &error)) << error.toStdString();
    return path;
}

QString removeHarakat(QString s)
{
    // The range runs from fathatan to sukun. Marks outside it, such as the superscript alef
    // U+0670, stay in the string, so a search phrase has to match them.
    for (ushort c = 0x064B; c <= 0x0652; ++c)
        s.remove(QChar(c));
    return s;
}

} // namespace

TEST(SampleDatabase, StagedFileIsPlainAndConsistent)
{
    QFile f(stagedDb());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << stagedDb().toStdString();
    // An SQLite file starts with these 15 characters and a zero byte. The explicit length 16 keeps
    // that zero in the comparison; without it QByteArray would stop in front of it.
    EXPECT_EQ(f.read(16), QByteArray("SQLite format 3\0", 16));
    f.close();
    dbcheck::Db db(stagedDb());
    const QStringList problems = dbcheck::check(db);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST(SampleDatabase, HoldsWhatTheFeaturesNeed)
{
    dbcheck::Db db(stagedDb());
    ASSERT_TRUE(db.isOpen());
    // toInt gives 0 for text that is no number, so the "greater than" checks below also fail when
    // a query yields no usable count.
    auto count = [&](const char* sql) { return db.value(u(sql)).toInt(); };

    const int texts = count("select count(*) from dtText");
    EXPECT_GE(texts, 30);
    EXPECT_LE(texts, 60);
    EXPECT_GE(count("select count(*) from dtReferences"), 2);
    // three levels: book root, book section, chapter
    EXPECT_GT(
        count("select count(*) from dtContentIndex c join dtContentIndex p on c.ParentID = p.ID where p.ParentID <> 0"),
        0);
    // This query wants texts whose node is absent from the content index, the next one texts that
    // have a node but a zero CachedHNUM. Both are legitimate content: the checker has to accept
    // them, or the consistency test on the same file fails.
    EXPECT_GT(count("select count(*) from dtText where ContentNodeID not in (select ID from dtContentIndex)"), 0);
    EXPECT_GT(
        count("select count(*) from dtText where CachedHNUM = 0 and ContentNodeID in (select ID from dtContentIndex)"),
        0);
    EXPECT_GT(count("select count(*) from dtText where isQodsi = 1"), 0);

    // the niyya hadith, found without its harakat
    bool niyya = false;
    for (const auto& r : db.rows("select clearedText from dtXmlText"))
        niyya = niyya || removeHarakat(r[0]).contains(u("إنما الأعمال بالنيات"));
    EXPECT_TRUE(niyya);

    // Mecca and Medina with alternate forms, Mecca also with harakat, both marked in texts
    EXPECT_GT(count("select count(*) from dtPlacesForms f join dtPlaces2 p on f.PlaceID = p.PlaceID where p.Name = "
                    "'مكة' and f.PlaceForm = 'مَكَّة'"),
              0);
    EXPECT_GT(
        count(
            "select count(*) from dtPlacesForms f join dtPlaces2 p on f.PlaceID = p.PlaceID where p.Name = 'المدينة'"),
        0);
    // dtRelations holds only the IndexID, so the name is looked up through dtIndices. One mark per
    // index is enough, and the streamed name tells which index has none.
    for (const char* index :
         {"places", "dates", "communities", "matenNames", "strange-words", "verses", "garh", "poet"})
        EXPECT_GT(db.value(QStringLiteral("select count(*) from dtRelations r join dtIndices i on r.IndexID = "
                                          "i.IndexID where i.IndexName = '%1'")
                               .arg(index))
                      .toInt(),
                  0)
            << index;
    for (const char* forms : {"dtDatesForms", "dtCommunitiesForms", "dtMatenNamesForms"})
        EXPECT_GT(db.value(QStringLiteral("select count(*) from %1").arg(forms)).toInt(), 0) << forms;

    // takhrij: a link shared by two texts, and attachments
    EXPECT_GT(count("select count(*) from (select ConnID from dtConnections group by IndexID, ConnID having "
                    "count(distinct TextNumber) >= 2)"),
              0);
    EXPECT_GT(count("select count(*) from dtConnections where isAttached <> 0"), 0);

    // notes of both kinds, with sigla; manuscripts with one row that is no XML
    EXPECT_GT(count("select count(*) from dtMarginalia where MarginaliaText like '<%type=\"man\"%'"), 0);
    EXPECT_GT(count("select count(*) from dtMarginalia where MarginaliaText not like '<%' and MarginaliaText like "
                    "'%PUSHTEXTCOLOR%'"),
              0);
    EXPECT_GT(count("select count(*) from dtManuscriptsInfo where Info not like '<Manuscript>%'"), 0);
    EXPECT_GT(count("select count(*) from dtManuscriptsInfo where Info like '<Manuscript>%'"), 1);
    EXPECT_GT(count("select count(*) from dtFamous"), 0);
    EXPECT_FALSE(db.value("select value from dtProperties where name = 'manuscriptsThanks'").isEmpty());
    // Only the totals are compared here; the checker is what reports a particular text that lacks
    // its word data.
    EXPECT_EQ(count("select count(*) from dtXmlText"), texts);
}

TEST(SampleDatabase, CatalogueStatementsRun)
{
    dbcheck::Db db(stagedDb());
    ASSERT_TRUE(db.isOpen());
    // TextNumber inside the dtIndices sub-select resolves to the outer dtRelations row.
    const auto verses =
        db.rows(u("Select DISTINCT EntityID from dtRelations where IndexID = (Select IndexID from dtIndices "
                  "where IndexName = 'verses' and TextNumber in (Select TextNumber from dtText))  "
                  "order by [EntityID], [RangeStart], [RangeEnd]"));
    // An empty list can also be a valid result, so a failed statement is told apart by lastError.
    EXPECT_TRUE(db.lastError().isEmpty()) << db.lastError().toStdString();
    EXPECT_GT(verses.size(), 3);
    const auto order =
        db.rows(u("select t1.TextNumber, t1.REFID, t1.IsHadith, t1.CachedHNUM, t2.StartSerial, t1.CNOrderNumber "
                  "from dtText t1 inner join dtContentIndex t2 on t1.ContentNodeID=t2.ID  "
                  "order by t1.REFID, StartSerial, CNOrderNumber"));
    ASSERT_GT(order.size(), 2);
    // reading order agrees with the next links
    for (int i = 0; i + 1 < order.size(); ++i) {
        // Column 0 is TextNumber and column 1 is REFID. The sort keeps equal REFIDs together, so
        // only neighbours that share one are compared. The inner join drops texts without a
        // content node, so between two listed neighbours the next link must not lead to such a
        // text.
        if (order[i][1] == order[i + 1][1]) {
            EXPECT_EQ(db.value("select next from dtText where TextNumber = " + order[i][0]), order[i + 1][0]);
        }
    }
    EXPECT_TRUE(db.lastError().isEmpty()) << db.lastError().toStdString();
}

TEST(SampleDatabase, ScaledCorpusStaysConsistent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int last = 0;
    const QString path = writeScaled(dir, 700, &last);
    // Texts added to reach the total are numbered above the corpus's highest number, so this
    // condition selects just those.
    const QString synthetic = QStringLiteral("TextNumber > %1").arg(last);
    dbcheck::Db db(path);
    EXPECT_EQ(db.value("select count(*) from dtText").toInt(), 700);
    EXPECT_EQ(db.value("select count(*) from dtXmlText").toInt(), 700);
    // synthetic texts carry marks and chains of their own
    EXPECT_GT(db.value("select count(distinct TextNumber) from dtRelations where " + synthetic).toInt(), 100);
    EXPECT_EQ(db.value("select count(*) from dtText where " + synthetic
                       + " and TextNumber not in (select TextNumber from dtSanadChainRel)")
                  .toInt(),
              0);
    EXPECT_GT(db.value("select count(*) from (select ConnID from dtConnections where " + synthetic
                       + " group by ConnID having count(*) = 2)")
                  .toInt(),
              100);
    const QStringList problems = dbcheck::check(db);
    // At 700 texts one mistake can repeat many times; the message shows the first 20 lines at
    // most.
    EXPECT_TRUE(problems.isEmpty()) << problems.mid(0, 20).join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
}

TEST(SampleDatabase, CheckerReportsBrokenRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* sql;
        const char* problem;
    };
    const Case cases[] = {
        {"update dtRelations set RangeEnd = 10000 where rowid = 1", "outside the text"},
        {"insert into dtSanadChainEntries values (1, 9999, 99)", "unknown person 9999"},
        {"update dtText set next = 0 where TextNumber = 2", "prev does not point back"},
        {"delete from dtXmlText where TextNumber = 3", "text 3: no word data"},
        {"update dtXmlText set subtokens = '32:1' where TextNumber = 4", "sub-token groups"},
        {"update dtRelations set EntityID = 777 where rowid = 2", "unknown entry"},
    };
    for (const Case& c : cases) {
        // Writing the database anew for each case keeps one case's damage out of the next. The
        // path is the same every time, and the previous round's Db has already been destroyed when
        // the file is replaced.
        const QString path = writeScaled(dir, 0);
        dbcheck::Db db(path);
        ASSERT_TRUE(db.exec(u(c.sql))) << c.sql;
        const QString problems = dbcheck::check(db).join('\n');
        // One broken row may lead to several problem lines, so the expected one only has to be
        // among them.
        EXPECT_TRUE(problems.contains(u(c.problem))) << c.sql << "\n" << problems.toStdString();
    }
}

TEST(SampleDatabase, FailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writeScaled(dir, 0);
    // The lambda's QFile closes when it returns, so no handle of this test is open on the database
    // during the failing write.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // With empty bytes here, the comparison at the end could pass without proving that any content
    // survived.
    ASSERT_FALSE(before.isEmpty());

    Corpus c;
    QString error;
    ASSERT_TRUE(loadCorpus(ZVN_SAMPLEDATA_SOURCE "/corpus", &c, &error));
    // a schema without one of the tables makes the write fail
    QString broken = schema();
    // If the schema no longer contained this exact text, replace would change nothing, the write
    // would succeed and the EXPECT_FALSE below would show it.
    broken.replace("CREATE TABLE dtMarginalia", "CREATE TABLE dtMarginaliaGone");
    EXPECT_FALSE(writeDatabase(c, broken, path, WriteOptions(), &error));
    EXPECT_TRUE(error.contains("dtMarginalia")) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
}
