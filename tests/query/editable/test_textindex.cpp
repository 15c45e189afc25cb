// The editable indexes over a small database: listing, occurrence snippets,
// edits and merges, and what each reports when the database fails.
#include "query/editable/editableindexhost.h"
#include "query/editable/textindex.h"
#include "storage/sql/sqlitedriver.h"

#include "core/log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Texts 10 and 11 have 20 words "w0".."w19"; text 11 comes first in reading
// order (book 1). Text 13 has no content node. Place 7 occurs nowhere.
const char* const kFixture = R"SQL(
create table dtIndices (IndexID integer primary key, IndexName text);
insert into dtIndices values (1, 'strange-words'), (2, 'places'), (3, 'dates'), (4, 'communities'), (5, 'matenNames');
create table dtRelations (TextNumber integer, IndexID integer, EntityID integer, RangeStart integer, RangeEnd integer);
insert into dtRelations values (10, 2, 5, 10, 11), (10, 2, 5, 0, 0), (11, 2, 5, 17, 19), (13, 2, 5, 1, 1),
  (12, 2, 9, 2, 2), (11, 2, 3, 4, 4), (10, 3, 5, 5, 5),
  (10, 1, 1, 3, 3), (10, 1, 2, 4, 4), (10, 1, 3, 5, 5), (10, 4, 1, 6, 6), (10, 5, 1, 7, 7);
create table dtText (TextNumber integer primary key, REFID integer, ContentNodeID integer, CNOrderNumber integer);
insert into dtText values (10, 2, 100, 1), (11, 1, 101, 1), (12, 1, 101, 2), (13, 1, 999, 1);
create table dtContentIndex (ID integer primary key, StartSerial integer);
insert into dtContentIndex values (100, 1), (101, 1);
create table dtPlaces2 (placeID integer primary key, name text);
insert into dtPlaces2 values (5, 'مكة'), (9, 'المدينة'), (3, 'بدر'), (7, 'غير مذكور');
create table dtDates2 (dateID integer primary key, name text);
insert into dtDates2 values (5, 'يوم بدر');
create table dtCommunities2 (commID integer primary key, name text);
insert into dtCommunities2 values (1, 'قريش');
create table dtMatenNames (matenNameID integer primary key, name text);
insert into dtMatenNames values (1, 'أبو بكر');
create table dtStrangeWords2 (WordID integer primary key, WordText text, Root text, Meaning text, Source text);
insert into dtStrangeWords2 values (1, 'ب', 'جذر', 'م2', 's'), (2, 'ب', 'جذر', 'م1', 's'), (3, 'أ', 'حذر', 'م', 's'),
  (4, 'أ', 'أصل', 'م', 's');
)SQL";

// A host over a fresh database, with head words and titles kept in maps and a switch that makes
// the database look unavailable. The unique connection name keeps hosts apart in Qt's global list
// of connections.
class Host : public IEditableIndexHost {
public:
    Host() : connection(QStringLiteral("editable-test-") + QUuid::createUuid().toString())
    {
        zvn::sql::registerSqliteDriver();
        // QSqlQuery runs one statement at a time with SQLite, so the fixture is cut at each
        // semicolon. No value in it may therefore contain one. The piece after the last semicolon
        // is blank and skipped.
        for (const QString& statement : u(kFixture).split(QLatin1Char(';'))) {
            if (!statement.trimmed().isEmpty()) {
                EXPECT_TRUE(exec(statement)) << statement.toStdString();
            }
        }
        QString words;
        // Each word carries its own position, so a snippet shows directly which indexes were
        // taken: w17 is word 17, counted from 0.
        for (int i = 0; i < 20; ++i)
            words += QStringLiteral("<w>w%1</w>").arg(i);
        headWords[10] = words;
        headWords[11] = words;
        titles[10] = u("حديث 10");
        titles[11] = u("حديث 11");
        titles[12] = u("حديث 12");
    }
    ~Host() override
    {
        {
            // The block ends this handle's life before removeDatabase, which expects no copy of
            // the connection to remain.
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // The host's connection only while it is to be had.
    QSqlDatabase database() override
    {
        bool open = false;
        QSqlDatabase db = getDatabase(&open);
        return open ? db : QSqlDatabase();
    }
    QString dataFile(const QString& name) const override { return dir.filePath(name); }
    // While refuse is set, isOpen reports false even for a connection that is already open. The
    // handle still comes back, so helpers that ignore isOpen can go on reading, while database()
    // gives the indexes an invalid one.
    QSqlDatabase getDatabase(bool* isOpen)
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), connection);
            db.setDatabaseName(dir.filePath(QStringLiteral("6.bin")));
        }
        if (!db.isOpen() && !refuse)
            db.open();
        if (isOpen)
            *isOpen = db.isOpen() && !refuse;
        return db;
    }
    QString getTextTitle(qint32 textNumber) override { return titles.value(textNumber); }
    QString getTextHeadWords(qint32 textNumber) override { return headWords.value(textNumber); }

    // Lifts refuse just long enough to get an open connection and then puts the old value back, so
    // a test can change the tables while the indexes are being refused. The text is run whole, not
    // split, which lets a trigger body hold a semicolon.
    bool exec(const QString& sql)
    {
        bool open = false;
        const bool wasRefusing = refuse;
        refuse = false;
        QSqlQuery q(getDatabase(&open));
        refuse = wasRefusing;
        return q.exec(sql);
    }
    // Lists the entity of each place row of a text in word order, repeats included; IndexID 2 is
    // 'places' in the fixture. Merges are checked on the raw rows this way, without the listing
    // code.
    QList<int> placeEntities(int textNumber)
    {
        QList<int> ids;
        QSqlQuery q(getDatabase(nullptr));
        q.exec(QStringLiteral("select EntityID from dtRelations where IndexID = 2 and TextNumber = %1 "
                              "order by RangeStart")
                   .arg(textNumber));
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }

    QTemporaryDir dir;
    QString connection;
    bool refuse = false;
    QMap<int, QString> headWords;
    QMap<int, QString> titles;
};

class TextIndexTest : public ::testing::Test {
protected:
    // The log lies in the host's temporary folder, and each test gets a new fixture object, so
    // messages of one test cannot satisfy another.
    void SetUp() override { setLogFilePath(host.dir.filePath(QStringLiteral("test.log"))); }

    QString logText() const
    {
        QFile f(host.dir.filePath(QStringLiteral("test.log")));
        // Opened without the Text flag, so "\r\n" in the log stays as written and can be matched.
        // A log that does not exist reads as empty.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static QList<int> ids(const QList<IndexItem>& items)
    {
        QList<int> out;
        for (const IndexItem& item : items)
            out << item.id;
        return out;
    }

    Host host;
};

} // namespace

TEST(TextIndexClasses, NamesTitlesAndColumns)
{
    struct Row {
        std::unique_ptr<ITextIndex> index;
        const char* name;
        const char* plural;
        const char* label;
        QStringList titles;
    };
    // The null host is deliberate: names, labels and columns must be available without a database.
    Row rows[] = {
        {std::make_unique<PlacesIndex>(nullptr), "places", "الأماكن", "اسم المكان: ", {u("المكان")}},
        {std::make_unique<CommunitiesIndex>(nullptr),
         "communities",
         "القبائل",
         "اسم القبيلة/الجماعة: ",
         {u("القبيلة/الجماعة")}},
        {std::make_unique<DatesIndex>(nullptr), "dates", "الأيام التاريخية", "اليوم التاريخى: ", {u("اليوم التاريخى")}},
        {std::make_unique<StrangeWordsIndex>(nullptr),
         "strange-words",
         "الألفاظ الغريبة",
         "المعنى: ",
         {u("الجذر"), u("الكلمة"), u("المعنى")}},
        {std::make_unique<MatenNamesIndex>(nullptr), "matenNames", "أعلام المتن", "علم المتن: ", {u("اسم العلم")}},
    };
    for (Row& row : rows) {
        EXPECT_EQ(row.index->indexName(), row.name);
        EXPECT_EQ(row.index->pluralTitle(), u(row.plural));
        EXPECT_EQ(row.index->itemLabel(), u(row.label));
        EXPECT_EQ(row.index->columnTitles(), row.titles);
        EXPECT_EQ(row.index->displayColumn(), 0);
    }
}

TEST_F(TextIndexTest, ItemsAreTheReferencedRowsSortedByTheirValues)
{
    PlacesIndex places(&host);
    // Place 5 has four relation rows but must be listed once.
    const QList<IndexItem> items = places.items();
    // By name: "المدينة" < "بدر" < "مكة"; place 7 occurs nowhere.
    ASSERT_EQ(ids(items), (QList<int>{9, 3, 5}));
    EXPECT_EQ(items[2].values, QStringList{u("مكة")});

    StrangeWordsIndex words(&host);
    const QList<IndexItem> strange = words.items();
    // Root, then word, then meaning; word 4 is not referenced.
    ASSERT_EQ(ids(strange), (QList<int>{2, 1, 3}));
    // Words 1 and 2 share root and word, so only the meaning decides, and م1 puts word 2 first.
    // Word 3 comes last although its word is the smallest, because its root حذر sorts after جذر.
    EXPECT_EQ(strange[0].values, (QStringList{u("جذر"), u("ب"), u("م1")}));

    // Date 5 and place 5 share an id, as do the entities numbered 1 of three other indexes;
    // IndexID is what keeps them apart.
    EXPECT_EQ(ids(DatesIndex(&host).items()), QList<int>{5});
    EXPECT_EQ(ids(CommunitiesIndex(&host).items()), QList<int>{1});
    // value(0) gives a default item for an empty list, so a failure shows as a mismatch and not as
    // an access out of range.
    EXPECT_EQ(MatenNamesIndex(&host).items().value(0).values, QStringList{u("أبو بكر")});
}

TEST_F(TextIndexTest, OccurrencesGiveOneSnippetPerTextInReadingOrder)
{
    PlacesIndex places(&host);
    // Place 5 has two ranges in text 10, inserted with the later one first, and one range in text
    // 11. The two of text 10 must be joined in one snippet, sorted by their start.
    const QList<IndexOccurrence> found = places.occurrences(5);
    // Text 11 is in the first book; text 13 has no content node.
    ASSERT_EQ(found.size(), 2);
    // Its range is 17 to 19. Three words of context begin at 14, and the leading marker stands for
    // words 0 to 13.
    EXPECT_EQ(found[0].textNumber, 11);
    EXPECT_EQ(found[0].title, u("حديث 11"));
    // Ends within the last three words: no trailing marker.
    EXPECT_EQ(found[0].snippet, " .. w14 w15 w16 $w17 w18 w19# ");
    // The context of the first range ends at w3 and that of the second starts at w7. Each piece
    // adds its own marker for the gap, which is why two stand side by side.
    EXPECT_EQ(found[1].textNumber, 10);
    // At word 0: no leading marker; then words 7..14 around 10..11.
    EXPECT_EQ(found[1].snippet, " $w0# w1 w2 w3  .. .. w7 w8 w9 $w10 w11# w12 w13 w14  .. ");

    // Place 7 has a row of its own but no relation, which gives an empty list.
    EXPECT_TRUE(places.occurrences(7).isEmpty());
}

TEST(TextIndexPieces, HeadWordsAndRangesAtTheEdges)
{
    // An empty element becomes a single space and keeps its place; dropping it would shift every
    // later word against the stored ranges.
    EXPECT_EQ(headWordList("<w>a</w><w></w><w>b</w>"), (QStringList{"a", " ", "b"}));
    EXPECT_EQ(headWordList(""), QStringList());
    const QStringList five{"a", "b", "c", "d", "e"};
    // Two words on either side are fewer than the three of context, so the piece reaches both ends
    // and needs no marker.
    EXPECT_EQ(occurrencePiece(five, 2, 2), "a b $c# d e ");
    EXPECT_EQ(occurrencePiece(five, 0, 4), "$a b c d e# ");
    EXPECT_EQ(occurrencePiece({"x"}, 0, 0), "$x# ");
    // A range beyond a text's words (damaged data) draws what there is.
    EXPECT_EQ(occurrencePiece(five, 9, 9), ".. ");
    // With no words at all there is nothing left out either, so not even a marker is drawn.
    EXPECT_EQ(occurrencePiece(QStringList(), 0, 0), "");
}

TEST_F(TextIndexTest, ApplyChangeStoresValuesAsTyped)
{
    PlacesIndex places(&host);
    IndexItem item;
    item.id = 5;
    // The quote and the semicolon would break or split a statement if the value were pasted into
    // its text; it must come back unchanged.
    item.values = QStringList{u("مكة' المكرمة; drop table dtPlaces2")};
    EXPECT_TRUE(places.applyChange(item));
    // The new name still begins with مكة, so place 5 keeps its position at index 2.
    EXPECT_EQ(places.items()[2].values, item.values);

    StrangeWordsIndex words(&host);
    IndexItem word{2, {u("جذر2"), u("كلمة"), u("معنى")}};
    EXPECT_TRUE(words.applyChange(word));
    const QList<IndexItem> after = words.items();
    // The longer root جذر2 sorts after جذر, so word 2 moves from first place to behind word 1, yet
    // stays before word 3 with حذر.
    ASSERT_EQ(ids(after), (QList<int>{1, 2, 3}));
    EXPECT_EQ(after[1].values, word.values);

    // A value list that does not fit the columns changes nothing.
    IndexItem shortItem{1, {u("x")}};
    EXPECT_FALSE(words.applyChange(shortItem));
    EXPECT_EQ(words.items()[0].values, (QStringList{u("جذر"), u("ب"), u("م2")}));

    // No row with that id: nothing was saved, so no success.
    IndexItem missing{404, {u("x")}};
    // To SQL, an update that matches no row is a success, so a statement that ran without error is
    // not enough for true.
    EXPECT_FALSE(places.applyChange(missing));
}

TEST_F(TextIndexTest, MergeMovesOnlyThatIndexsRows)
{
    PlacesIndex places(&host);
    int source = 5;
    int target = 9;
    EXPECT_TRUE(places.mergeItem(source, target));
    // Both rows of text 10 move, and the repeated entity is kept: rows are not joined, because
    // each has its own range.
    EXPECT_EQ(host.placeEntities(10), (QList<int>{9, 9}));
    // Only the row at word 17 belonged to place 5; the one at word 4 stays with place 3.
    EXPECT_EQ(host.placeEntities(11), (QList<int>{3, 9}));
    // Text 13 never shows among the occurrences, as its content node is unknown, but its row must
    // move too.
    EXPECT_EQ(host.placeEntities(13), QList<int>{9});
    EXPECT_EQ(ids(places.items()), (QList<int>{9, 3}));
    // The date with the same id keeps its occurrence.
    EXPECT_EQ(ids(DatesIndex(&host).items()), QList<int>{5});

    QList<int> sources{3};
    EXPECT_TRUE(places.mergeItems(target, sources));
    EXPECT_EQ(ids(places.items()), QList<int>{9});
    QList<int> none;
    // Nothing to merge counts as success.
    EXPECT_TRUE(places.mergeItems(target, none));
}

TEST_F(TextIndexTest, MergeOfSeveralIsAllOrNothing)
{
    // The trigger refuses an update of any row that belongs to place 3. In SQLite, raise(abort)
    // undoes only the failing statement, so an earlier move within the same transaction stays
    // until it is rolled back.
    ASSERT_TRUE(host.exec("create trigger refuse before update on dtRelations when old.EntityID = 3 "
                          "begin select raise(abort, 'refused'); end"));
    PlacesIndex places(&host);
    int target = 9;
    // The order matters: 5 can be moved and 3 is refused, so the failure comes when part of the
    // work is already done.
    QList<int> sources{5, 3};
    EXPECT_FALSE(places.mergeItems(target, sources));
    // Place 5 was moved before place 3 was refused; both stay as they were.
    EXPECT_EQ(host.placeEntities(10), (QList<int>{5, 5}));
    EXPECT_EQ(host.placeEntities(11), (QList<int>{3, 5}));
    EXPECT_EQ(ids(places.items()), (QList<int>{9, 3, 5}));
    // The connection is usable afterwards: no transaction was left open.
    ASSERT_TRUE(host.exec("drop trigger refuse"));
    // The same merge goes through once the trigger is gone, which shows that the trigger alone
    // stopped the first attempt.
    EXPECT_TRUE(places.mergeItems(target, sources));
    EXPECT_EQ(host.placeEntities(11), (QList<int>{9, 9}));
}

TEST_F(TextIndexTest, FailuresAnswerEmptyOrFalse)
{
    // Set after the host has built its tables. The connection is in fact open, but the indexes get
    // an invalid one from database().
    host.refuse = true;
    PlacesIndex places(&host);
    EXPECT_TRUE(places.items().isEmpty());
    EXPECT_TRUE(logText().contains("Failed to connect to database"));
    EXPECT_TRUE(places.occurrences(5).isEmpty());
    IndexItem item{5, {u("x")}};
    EXPECT_FALSE(places.applyChange(item));
    int source = 5;
    int target = 9;
    EXPECT_FALSE(places.mergeItem(source, target));
    host.refuse = false;
    // With the database back, the old name is still there: neither the refused edit nor the
    // refused merge left a trace.
    EXPECT_EQ(places.items()[2].values, QStringList{u("مكة")});

    // A statement that fails: the listing logs its text.
    ASSERT_TRUE(host.exec("drop table dtPlaces2"));
    EXPECT_TRUE(places.items().isEmpty());
    // The message must carry the start of the statement on a line of its own, after "\r\n".
    EXPECT_TRUE(logText().contains("Failed to execute query\r\nselect placeID, name from dtPlaces2"));
    // With its table gone, the update itself fails, unlike the missing id above, where it ran and
    // matched nothing; both answer false.
    EXPECT_FALSE(places.applyChange(item));
    ASSERT_TRUE(host.exec("drop table dtContentIndex"));
    EXPECT_TRUE(places.occurrences(5).isEmpty());

    // Without a host, as if the database could not be opened.
    EXPECT_FALSE(DatesIndex(nullptr).mergeItem(source, target));
}
