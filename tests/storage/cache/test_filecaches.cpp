// "2.bin" and "4.bin": byte layouts, look-ups, and the start-up step that
// reuses a sound file and rebuilds a missing or damaged one.
#include "cachefixture.h"

#include "storage/cache/textdata.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/recordfile.h"
#include "storage/cache/relationscache.h"
#include "storage/cache/wordrows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtConcurrent>

#include "tests/testutil/mutants.h"

#include <gtest/gtest.h>

#include <atomic>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char* const kXmlTextSchema =
    "create table dtXmlText (textNumber integer, tokenizedWords text, headWords text, clearedText text, "
    "ctHeadWords text, subtokens text);";

// Text 9 is inserted before text 5, so a file that lists 5 first shows that entries go by number
// and not by insertion. The SQL ends in ";", and a caller that adds another one only makes an
// empty statement, which the fixture skips.
QString twoEmptyTexts()
{
    return QString::fromLatin1(kXmlTextSchema)
           + QStringLiteral("insert into dtXmlText values (9, '', '', '', '', '');"
                            "insert into dtXmlText values (5, '', '', '', '', '');");
}

// The rows are out of order on purpose: text 9 comes before 7, and entity 11 before 10. There is
// no ";" at the end, so whatever a test appends has to begin with one.
const char* const kRelationsSql =
    "create table dtText (TextNumber integer);"
    "insert into dtText values (7), (9);"
    "create table dtRelations (TextNumber integer, IndexID integer, EntityID integer, RangeStart integer, "
    "RangeEnd integer);"
    "insert into dtRelations values (9, 4, 10, 0, 2), (7, 2, 11, 5, 5), (7, 2, 10, 1, 3);";

TEST(HadithDataCache, TwoEmptyTextsGiveTheNinetySixByteLayout)
{
    CacheFixture db(twoEmptyTexts());
    HadithDataCache cache(&db, db.file("2.bin"));
    ASSERT_TRUE(cache.build(db.file("2.bin")));
    const QByteArray bytes = readBytes(db.file("2.bin"));
    // Mark, version, count; entries {number, 64-bit offset, five sizes}.
    ASSERT_EQ(bytes.size(), 96);
    EXPECT_EQ(bytes.left(4), QByteArray("ZW64"));
    EXPECT_EQ(int32s(bytes, 4, 2), QList<qint32>({2, 2}));
    // The header takes 12 bytes and the two entries 32 each, so the first record starts at 76.
    // Five empty strings of two count bytes each make it 10 bytes long, which puts text 9 at 86
    // and the end of the file at 96. The zero after each offset is its high half.
    EXPECT_EQ(int32s(bytes, 12, 8), QList<qint32>({5, 76, 0, 2, 2, 2, 2, 2}));
    EXPECT_EQ(int32s(bytes, 44, 8), QList<qint32>({9, 86, 0, 2, 2, 2, 2, 2}));
    EXPECT_EQ(bytes.mid(76), QByteArray(20, '\0'));
}

TEST(HadithDataCache, StringsAreStoredAsCountAndUtf8AndReadBackOnlyWhereAsked)
{
    CacheFixture db(QString::fromLatin1(kXmlTextSchema)
                    + QStringLiteral("insert into dtXmlText values (5, 't5', 'h5', 'c5', '1', '32:2')"));
    // Run by itself because the constructor splits its SQL at each ";" and would cut the value
    // '32:1;32:2' in two.
    db.exec(QStringLiteral("insert into dtXmlText values (9, 'tok', 'abc', 'كلمة', '0,1', '32:1;32:2')"));
    HadithDataCache cache(&db, db.file("2.bin"));
    ASSERT_TRUE(cache.build(db.file("2.bin")));
    const QByteArray bytes = readBytes(db.file("2.bin"));
    // Text 9's strings start at its offset; headWords follows the 5-byte "tok".
    const qint32 headOffset = int32s(bytes, 44 + 4, 1).value(0) + int32s(bytes, 44 + 12, 1).value(0);
    // The count 3 is stored low byte first as 03 00, followed by "abc" in UTF-8. That makes five
    // bytes, the same number the entry's size field holds.
    EXPECT_EQ(bytes.mid(headOffset, 5), QByteArray::fromHex("0300616263"));

    // None of these starting values is in the table, so an output that was not asked for can be
    // seen to stay as it was: t is still "T" after a look-up of headWords alone.
    QString t = "T", h = "H", c = "C", ct = "CT", s = "S";
    ASSERT_TRUE(cache.getTextData(9, nullptr, &h, nullptr, nullptr, nullptr));
    EXPECT_EQ(h, "abc");
    EXPECT_EQ(t, "T");
    ASSERT_TRUE(cache.getTextData(9, &t, nullptr, &c, &ct, &s));
    EXPECT_EQ(t, "tok");
    EXPECT_EQ(c, QString::fromUtf8("كلمة"));
    EXPECT_EQ(ct, "0,1");
    EXPECT_EQ(s, "32:1;32:2");
    ASSERT_TRUE(cache.getTextData(5, &t, &h, &c, &ct, &s));
    EXPECT_EQ(QStringList({t, h, c, ct, s}), QStringList({"t5", "h5", "c5", "1", "32:2"}));

    // The file holds 5 and 9, so these numbers miss below the first, right beside 5 on both sides,
    // right after 9 and far past the end. A miss must return false and leave the caller's five
    // strings alone.
    for (qint32 missing : {0, 4, 6, 10, 1000000}) {
        QString keep[5] = {"a", "b", "c", "d", "e"};
        EXPECT_FALSE(cache.getTextData(missing, &keep[0], &keep[1], &keep[2], &keep[3], &keep[4])) << missing;
        EXPECT_EQ(QStringList({keep[0], keep[1], keep[2], keep[3], keep[4]}), QStringList({"a", "b", "c", "d", "e"}));
    }

    // The parsed record goes through the same look-up.
    std::unique_ptr<TextData> parsed(TextData::create(Ref<HadithDataCache>(&cache, false), 9));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->headWords, QStringList({"abc"}));
    // The lengths are the numbers behind the colons of "32:1;32:2".
    EXPECT_EQ(parsed->subtokenLength, QList<int>({1, 2}));
    EXPECT_EQ(TextData::create(Ref<HadithDataCache>(&cache, false), 4), nullptr);
}

TEST(HadithDataCache, RowsWithoutTextNumberTakeNoPlace)
{
    // The row without a number has non-empty strings, so storing it would make the file longer
    // than 96 bytes even if the count stayed at 2.
    CacheFixture db(twoEmptyTexts() + QStringLiteral(";insert into dtXmlText values (null, 'x', 'y', '', '', '')"));
    HadithDataCache cache(&db, db.file("2.bin"));
    ASSERT_TRUE(cache.build(db.file("2.bin")));
    // The same two-text file as without the row: every counted text keeps its entry.
    EXPECT_EQ(readBytes(db.file("2.bin")).size(), 96);
    QString h;
    EXPECT_TRUE(cache.getTextData(5, nullptr, &h, nullptr, nullptr, nullptr));
    EXPECT_TRUE(cache.getTextData(9, nullptr, &h, nullptr, nullptr, nullptr));
}

TEST(HadithDataCache, FailedBuildsLeaveNoFileAndKeepAnEarlierOne)
{
    {
        CacheFixture db(QString::fromLatin1(kXmlTextSchema));
        HadithDataCache cache(&db, db.file("2.bin"));
        EXPECT_FALSE(cache.build(db.file("2.bin"))); // empty table
        // A failed first build must leave nothing at the path, or the next open() would find a
        // file that no build had finished.
        EXPECT_FALSE(QFile::exists(db.file("2.bin")));
    }
    {
        // A word string over the 16-bit count fails the build with a log line.
        CacheFixture db(twoEmptyTexts());
        HadithDataCache cache(&db, db.file("2.bin"));
        ASSERT_TRUE(cache.build(db.file("2.bin")));
        const QByteArray before = readBytes(db.file("2.bin"));
        // 70000 bytes are more than 65535, the largest length a 16-bit count can hold. Cutting the
        // string or letting the count wrap would store a wrong text without notice, so the build
        // has to fail as a whole.
        db.exec(QStringLiteral("insert into dtXmlText values (11, '', '%1', '', '', '')").arg(QString(70000, 'x')));
        LogCapture log;
        EXPECT_FALSE(cache.build(db.file("2.bin")));
        EXPECT_TRUE(log.text().contains("text 11: a word string of 70000 bytes")) << qPrintable(log.text());
        EXPECT_EQ(readBytes(db.file("2.bin")), before);

        db.refuseDatabase = true;
        EXPECT_FALSE(cache.build(db.file("2.bin")));
        EXPECT_EQ(readBytes(db.file("2.bin")), before);
        // The database is still refused at this point, so open() can pass only by accepting the
        // file on disk, not by building a new one.
        EXPECT_TRUE(cache.open()); // the earlier file is still sound
    }
}

TEST(HadithDataCache, BuildReportsProgressPerText)
{
    CacheFixture db(twoEmptyTexts() + ";insert into dtXmlText values (12, '', '', '', '', '')");
    HadithDataCache cache(&db, db.file("2.bin"));
    // The string form of SIGNAL is matched by its text at run time. If the signal's parameter
    // types change, this still compiles, but the spy stays unconnected and counts 0.
    QSignalSpy spy(&cache, SIGNAL(progress(QString, qint32, qint32)));
    ASSERT_TRUE(cache.build(db.file("2.bin")));
    ASSERT_EQ(spy.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spy.at(i).at(0).toString(), QString::fromUtf8("تهيئة النص .."));
        // Progress counts from 1 and ends at the total, so the last report is 3 of 3.
        EXPECT_EQ(spy.at(i).at(1).toInt(), i + 1);
        EXPECT_EQ(spy.at(i).at(2).toInt(), 3);
    }
}

// Damage done to a sound file, and whether the step must build again.
struct Damage {
    // Also written into the table as a headWords value through plain SQL, so a name must not
    // contain a single quote.
    const char* name;
    std::function<void(const QString&)> apply;
};

// Both layouts have the mark at byte 0, the version at 4, the count at 8 and the first entry's
// offset at 16. The same byte positions therefore do the same damage to 2.bin and to 4.bin, and
// both caches' tests use this list. A change to either header has to be followed here.
std::vector<Damage> damages()
{
    return {
        {"deleted", [](const QString& p) { QFile::remove(p); }},
        {"empty", [](const QString& p) { writeBytes(p, QByteArray()); }},
        {"truncated", [](const QString& p) { writeBytes(p, readBytes(p).left(readBytes(p).size() - 3)); }},
        {"count past the size",
         [](const QString& p) {
             QByteArray b = readBytes(p);
             // Byte 9 is the second byte of the count, so 2 becomes 0x1002 = 4098. That many
             // entries would need 131148 bytes in 2.bin or 65580 in 4.bin, far more than the small
             // test files have.
             b[9] = 0x10;
             writeBytes(p, b);
         }},
        {"offset out of range",
         [](const QString& p) {
             QByteArray b = readBytes(p);
             // The first offset takes bytes 16 to 23. Setting byte 19 turns 76 into 0x7f00004c,
             // about 2.1 billion, which is past the end of the file but still positive.
             b[19] = char(0x7f);
             writeBytes(p, b);
         }},
        {"another layout version",
         [](const QString& p) {
             QByteArray b = readBytes(p);
             // Only the version changes, from 2 to 1; the mark, the count and the entries stay as
             // they were.
             b[4] = 1;
             writeBytes(p, b);
         }},
    };
}

TEST(HadithDataCache, OpenReusesASoundFileAndRebuildsADamagedOne)
{
    CacheFixture db(QString::fromLatin1(kXmlTextSchema)
                    + QStringLiteral("insert into dtXmlText values (5, 't', 'old', '', '', '');"
                                     "insert into dtXmlText values (9, 't', 'nine', '', '', '')"));
    const QString path = db.file("2.bin");
    ASSERT_TRUE(HadithDataCache(&db, path).open());
    db.exec(QStringLiteral("update dtXmlText set headWords = 'new' where textNumber = 5"));
    // Checked within open(), or by a check started ahead that open() takes.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "checked ahead" : "checked in open");
        // Makes a new cache on each call, so the file on disk is judged again each time. The text
        // returned for number 5 tells whether the file was reused or built again.
        auto head5 = [&]() {
            HadithDataCache cache(&db, path);
            if (ahead)
                cache.checkAhead();
            EXPECT_TRUE(cache.open());
            QString h;
            cache.getTextData(5, nullptr, &h, nullptr, nullptr, nullptr);
            return h;
        };
        db.exec(QStringLiteral("update dtXmlText set headWords = 'old' where textNumber = 5"));
        ASSERT_TRUE(HadithDataCache(&db, path).build(path));
        // The file now holds "old" and the table "new", so the answer shows which of the two it
        // came from.
        db.exec(QStringLiteral("update dtXmlText set headWords = 'new' where textNumber = 5"));
        EXPECT_EQ(head5(), "old"); // reused, not compared with the database
        for (const Damage& d : damages()) {
            // The row gets this damage's own name, so the expected answer can come only from a
            // build made after the damage. A file left from the round before would answer with
            // another name.
            db.exec(QStringLiteral("update dtXmlText set headWords = '%1' where textNumber = 5").arg(d.name));
            d.apply(path);
            LogCapture log;
            EXPECT_EQ(head5(), d.name);
            // A deleted file is just an absent one, so the log line is asked for only where a file
            // was there and had to be refused. The file of zero bytes counts as such.
            if (QString(d.name) != "deleted") {
                EXPECT_TRUE(log.text().contains("building it again")) << d.name;
            }
        }
    }
}

TEST(HadithDataCache, ConcurrentLookupsAgree)
{
    QString sql = QString::fromLatin1(kXmlTextSchema);
    for (int n = 1; n <= 200; ++n)
        sql += QStringLiteral(";insert into dtXmlText values (%1, 't%1', 'h%1', '', '', '')").arg(n * 3);
    CacheFixture db(sql);
    HadithDataCache cache(&db, db.file("2.bin"));
    ASSERT_TRUE(cache.open());
    auto scan = [&cache](int start) {
        int bad = 0;
        // Steps of 4 from the starts 0 to 3 divide the numbers 0 to 600 among the four jobs
        // without overlap. As 3 and 4 share no factor, each job meets both numbers that are stored
        // and numbers that are not.
        for (int n = start; n <= 600; n += 4) {
            QString h;
            const bool found = cache.getTextData(n, nullptr, &h, nullptr, nullptr, nullptr);
            // 0 is divisible by 3 but has no row, hence the test for n > 0.
            const bool should = n > 0 && n % 3 == 0;
            if (found != should || (found && h != QStringLiteral("h%1").arg(n)))
                ++bad;
        }
        return bad;
    };
    QList<QFuture<int>> jobs;
    for (int start = 0; start < 4; ++start)
        jobs.append(QtConcurrent::run(scan, start));
    QList<int> wrong;
    for (QFuture<int>& j : jobs)
        wrong.append(j.result());
    EXPECT_EQ(wrong, QList<int>({0, 0, 0, 0}));
}

// The handles this process holds on `path`: those on the file now at the
// path, and those on an earlier file there that has since been replaced or
// removed. Only Linux shows them (/proc); elsewhere both stay -1.
struct Handles {
    // The value -1 means that the count is not known, so callers check current >= 0 before they
    // compare.
    int current = -1;
    int replaced = -1;
};

Handles handlesOn(const QString& path)
{
    Handles h;
#ifdef Q_OS_LINUX
    h.current = h.replaced = 0;
    const QByteArray target = QFileInfo(path).absoluteFilePath().toUtf8();
    // Without System, Qt leaves out links whose target does not exist, and the link of a deleted
    // file that is still open is one of those.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& fd : fds) {
        char link[4096];
        const QByteArray name = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
        // readlink() writes no terminating zero. Its return value is the length, and the array
        // below is made from exactly that many bytes.
        const ssize_t n = ::readlink(name.constData(), link, sizeof link - 1);
        if (n <= 0)
            continue;
        const QByteArray points(link, int(n));
        if (points == target) {
            // Same name; the inode tells the file now there from an earlier one.
            struct stat a, b;
            // stat() on the /proc entry follows it to the file that is really held, while stat()
            // on the path gives the file there now. Different inode numbers mean that the handle
            // belongs to an earlier file.
            if (::stat(name.constData(), &a) == 0 && ::stat(target.constData(), &b) == 0 && a.st_ino == b.st_ino)
                ++h.current;
            else
                ++h.replaced;
        } else if (points == target + " (deleted)") {
            // Linux adds " (deleted)" to the link when the open file's name is gone, which is also
            // how a file looks after another was renamed over it.
            ++h.replaced;
        }
    }
#endif
    return h;
}

// Puts the version and the number into headWords, such as "a-h7" for text 7 of version a. A string
// that was read then tells both which record it is from and which state of the table the file was
// built from.
QString versionedTexts(int texts, const QString& version)
{
    QString sql = QString::fromLatin1(kXmlTextSchema);
    for (int n = 1; n <= texts; ++n)
        sql += QStringLiteral(";insert into dtXmlText values (%1, 't', '%2-h%1', 'c', '', '')").arg(n).arg(version);
    return sql;
}

TEST(HadithDataCache, OneHandleKeptOpenAndTheRebuiltFileReadAfterARebuild)
{
    CacheFixture db(versionedTexts(50, QStringLiteral("a")));
    const QString path = db.file("2.bin");
    HadithDataCache cache(&db, path);
    ASSERT_TRUE(cache.open());
    QString h;
    ASSERT_TRUE(cache.getTextData(7, nullptr, &h, nullptr, nullptr, nullptr));
    EXPECT_EQ(h, "a-h7");
#ifdef Q_OS_LINUX
    {
        // Several threads, many reads: still the one handle.
        QThreadPool pool;
        // The test has a pool of its own with three threads, so the three jobs can overlap
        // whatever the global pool is doing.
        pool.setMaxThreadCount(3);
        QList<QFuture<int>> jobs;
        for (int j = 0; j < 3; ++j)
            jobs.append(QtConcurrent::run(&pool, [&cache] {
                int found = 0;
                QString w;
                // The bool adds 1 for each text found, so a job that finds its 50 texts returns
                // 50.
                for (int n = 1; n <= 50; ++n)
                    found += cache.getTextData(n, nullptr, &w, nullptr, nullptr, nullptr);
                return found;
            }));
        for (QFuture<int>& j : jobs)
            EXPECT_EQ(j.result(), 50);
        // Both counts are taken after the three results are in, so no read is running that could
        // open or close a handle in between.
        const Handles h = handlesOn(path);
        EXPECT_EQ(h.current, 1);
        EXPECT_EQ(h.replaced, 0);
    }
#endif

    // Longer strings: the old directory or the old file would read wrong bytes.
    ASSERT_TRUE(db.exec(QStringLiteral("update dtXmlText set headWords = 'second-version-' || headWords")));
    ASSERT_TRUE(cache.build(path));
    // The same cache object is asked without another open(), so build() itself has to move it to
    // the new directory and the new file together.
    ASSERT_TRUE(cache.getTextData(7, nullptr, &h, nullptr, nullptr, nullptr));
    EXPECT_EQ(h, "second-version-a-h7");
    const Handles after = handlesOn(path);
    if (after.current >= 0) {
        EXPECT_EQ(after.current, 1);
        EXPECT_EQ(after.replaced, 0) << "the replaced file is still held";
    }

    // A build that fails keeps the earlier file, still readable.
    ASSERT_TRUE(db.exec(QStringLiteral("delete from dtXmlText")));
    EXPECT_FALSE(cache.build(path));
    ASSERT_TRUE(cache.getTextData(8, nullptr, &h, nullptr, nullptr, nullptr));
    EXPECT_EQ(h, "second-version-a-h8");

    // Removed under it: the look-up fails, and a build brings it back.
    QFile::remove(path);
    ASSERT_TRUE(db.exec(QStringLiteral("insert into dtXmlText values (8, 't', 'third', '', '', '')")));
    // Here build() finds no file at the path, so it must not depend on having one to replace.
    ASSERT_TRUE(cache.build(path));
    ASSERT_TRUE(cache.getTextData(8, nullptr, &h, nullptr, nullptr, nullptr));
    EXPECT_EQ(h, "third");
    // The table holds only text 8 now. An answer for 7 could come only from the directory of an
    // earlier file.
    EXPECT_FALSE(cache.getTextData(7, nullptr, &h, nullptr, nullptr, nullptr));
}

// A rebuild runs while other threads read: every read finds its text and
// reads it whole, from the old file or from the new one, never a mix.
TEST(HadithDataCache, ReadsDuringRebuildsSeeOneFileOrTheOther)
{
    const int texts = 120;
    CacheFixture db(versionedTexts(texts, QStringLiteral("v0")));
    const QString path = db.file("2.bin");
    HadithDataCache cache(&db, path);
    ASSERT_TRUE(cache.open());

    std::atomic<bool> stop{false};
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    auto reader = [&](int first) {
        QStringList wrong;
        // Bounded: the loop ends with the rebuilds, or after this many reads
        // or this long.
        QElapsedTimer spent;
        spent.start();
        // The stop flag normally ends the loop. The other two bounds keep a job from running on if
        // the test's main thread never gets as far as setting it.
        for (int i = 0; i < 1000000 && !stop.load() && spent.elapsed() < 30000; ++i) {
            // 7 and 120 share no factor, so a reader meets each of the 120 texts once before it
            // repeats one. The reader that starts at 31 asks for 32, 39, 46 and so on.
            const int n = 1 + (first + i * 7) % texts;
            // Set anew for each read, so a failed look-up is reported as "unset" and not with the
            // text of the read before.
            QString h = QStringLiteral("unset");
            if (!cache.getTextData(n, nullptr, &h, nullptr, nullptr, nullptr)
                || !QRegularExpression(QStringLiteral("^(x*)v\\d+-h%1$").arg(n)).match(h).hasMatch()) {
                // Keeps the first five wrong answers at most; a broken cache could otherwise
                // collect hundreds of thousands of them.
                if (wrong.size() < 5)
                    wrong.append(QStringLiteral("%1: %2").arg(n).arg(h));
            }
        }
        return wrong;
    };
    QList<QFuture<QStringList>> jobs;
    // The readers start at 0, 31 and 62, so they are not all on the same record at the same time.
    for (int j = 0; j < 3; ++j)
        jobs.append(QtConcurrent::run(&pool, reader, j * 31));
    int built = 0;
    for (int round = 1; round <= 12; ++round) {
        // Each round moves every record: the strings grow by a character.
        db.exec(QStringLiteral("update dtXmlText set headWords = 'x' || headWords"));
        built += cache.build(path);
    }
    // Must come before the results are taken. Otherwise result() would wait until the readers
    // reach their own limits, up to 30 seconds.
    stop = true;
    QStringList wrong;
    for (QFuture<QStringList>& j : jobs)
        wrong += j.result();
    EXPECT_EQ(built, 12);
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(QStringLiteral("; ")));
    QString h;
    ASSERT_TRUE(cache.getTextData(3, nullptr, &h, nullptr, nullptr, nullptr));
    // Twelve rounds put twelve x in front of "v0-h3". This shows that the cache ends on the last
    // build and not on one in between.
    EXPECT_EQ(h, QString(12, 'x') + "v0-h3");
}

TEST(RelationsCache, ThreeRowsGiveTheNinetyTwoByteLayout)
{
    CacheFixture db(kRelationsSql);
    RelationsCache cache(&db, db.file("4.bin"));
    ASSERT_TRUE(cache.build(db.file("4.bin")));
    const QByteArray bytes = readBytes(db.file("4.bin"));
    // Mark, version, one slot per text {number, 64-bit offset, count}, items.
    ASSERT_EQ(bytes.size(), 92);
    EXPECT_EQ(bytes.left(4), QByteArray("ZR64"));
    EXPECT_EQ(int32s(bytes, 4, 2), QList<qint32>({2, 2}));
    // The header takes 12 bytes and the two slots 16 each, so the items start at 44. Text 7 has
    // two items of 16 bytes, so text 9 starts at 76 and the file ends at 92.
    EXPECT_EQ(int32s(bytes, 12, 8), QList<qint32>({7, 44, 0, 2, 9, 76, 0, 1}));
    // Each item is {index, entity, start, end}. Entity 10 comes before 11 although it was inserted
    // after it.
    EXPECT_EQ(int32s(bytes, 44, 12), QList<qint32>({2, 10, 1, 3, 2, 11, 5, 5, 4, 10, 0, 2}));
}

TEST(RelationsCache, LookupsByEntityByIndexAndWhole)
{
    CacheFixture db(QString::fromLatin1(kRelationsSql)
                    + ";insert into dtRelations values (7, 2, 10, 8, 9), (7, 3, 10, 4, 4), (7, 5, 1, 0, 0)");
    RelationsCache cache(&db, db.file("4.bin"));
    ASSERT_TRUE(cache.open());
    using Ranges = QList<QPair<qint32, qint32>>;
    struct Case {
        qint32 text, index, entity;
        bool found;
        Ranges ranges;
    };
    // found tells whether the text is in the file, not whether a range was. Text 7 with entity 12
    // is found and gives an empty list, while text 8 is not there and leaves the caller's list as
    // it was.
    const Case cases[] = {
        {7, 2, 11, {true}, {{5, 5}}},     {7, 2, 10, {true}, {{1, 3}, {8, 9}}},
        {7, 3, 10, {true}, {{4, 4}}}, // same entity under another index
        {7, 2, 12, {true}, {}},           {9, 4, 10, {true}, {{0, 2}}},
        {8, 2, 10, {false}, {{-1, -1}}},  {0, 2, 10, {false}, {{-1, -1}}}, // the zero slots are not a text
        {10, 4, 10, {false}, {{-1, -1}}},
    };
    for (const Case& c : cases) {
        // The pair of -1 is in none of the rows. It must be replaced when the text is found, even
        // by an empty list, and must stay when it is not.
        Ranges got = {{-1, -1}};
        EXPECT_EQ(cache.getRanges(c.text, c.index, c.entity, got), c.found) << c.text << " " << c.entity;
        EXPECT_EQ(got, c.ranges) << c.text << " " << c.index << " " << c.entity;
    }

    TextRelations all;
    ASSERT_TRUE(cache.getTextRelations(7, all));
    EXPECT_EQ(all.textNumber, 7);
    EXPECT_EQ(all.relations.keys(), QList<qint32>({2, 3, 5}));
    const auto two = all.relations.value(2);
    // Within an index the items go by entity and then by start. The range 8-9 of entity 10 was
    // inserted after entity 11's row and still comes before it.
    ASSERT_EQ(two.size(), 3);
    EXPECT_EQ(QList<qint32>({two[0].entityId, two[0].rangeStart, two[0].rangeEnd}), QList<qint32>({10, 1, 3}));
    EXPECT_EQ(QList<qint32>({two[1].entityId, two[1].rangeStart, two[1].rangeEnd}), QList<qint32>({10, 8, 9}));
    EXPECT_EQ(QList<qint32>({two[2].entityId, two[2].rangeStart, two[2].rangeEnd}), QList<qint32>({11, 5, 5}));

    TextRelations one;
    ASSERT_TRUE(cache.getTextRelations(9, 3, one));
    // The text exists but has no row under index 3, so the call succeeds and gives that index with
    // an empty list. Only an unknown text makes it fail.
    EXPECT_EQ(one.relations.keys(), QList<qint32>({3}));
    EXPECT_TRUE(one.relations.value(3).isEmpty());
    ASSERT_TRUE(cache.getTextRelations(7, 3, one));
    ASSERT_EQ(one.relations.value(3).size(), 1);
    EXPECT_EQ(one.relations.value(3)[0].rangeStart, 4);

    TextRelations untouched;
    // A value that none of the texts has, to show that a failed look-up does not even set the
    // number.
    untouched.textNumber = 42;
    EXPECT_FALSE(cache.getTextRelations(8, untouched));
    EXPECT_FALSE(cache.getTextRelations(0, 2, untouched));
    EXPECT_EQ(untouched.textNumber, 42);
}

TEST(RelationsCache, RowsOfTextsOutsideTheTextTableAreLeftOut)
{
    // Text 3 is not in dtText: counted nowhere, so stored nowhere, and text 9
    // keeps its slot.
    CacheFixture db(QString::fromLatin1(kRelationsSql) + ";insert into dtRelations values (3, 1, 1, 0, 0)");
    RelationsCache cache(&db, db.file("4.bin"));
    ASSERT_TRUE(cache.build(db.file("4.bin")));
    // 92 bytes is the size that the three original rows give. A slot or an item for text 3 would
    // add 16.
    EXPECT_EQ(readBytes(db.file("4.bin")).size(), 92);
    QList<QPair<qint32, qint32>> r;
    EXPECT_FALSE(cache.getRanges(3, 1, 1, r));
    EXPECT_TRUE(cache.getRanges(9, 4, 10, r));
    EXPECT_EQ(r.size(), 1);
}

TEST(RelationsCache, EmptyTableFailsAndDamagedFilesAreRebuilt)
{
    {
        CacheFixture db(QString::fromLatin1(kRelationsSql) + ";delete from dtText");
        RelationsCache cache(&db, db.file("4.bin"));
        // Only dtText was emptied and the relation rows are still there. The texts decide what is
        // stored, so there is nothing to build from.
        EXPECT_FALSE(cache.open());
        EXPECT_FALSE(QFile::exists(db.file("4.bin")));
    }
    CacheFixture db(kRelationsSql);
    const QString path = db.file("4.bin");
    ASSERT_TRUE(RelationsCache(&db, path).open());
    const QByteArray sound = readBytes(path);
    for (const Damage& d : damages()) {
        // Starts each damage from the sound file, so that a failure points to this one damage and
        // not to what an earlier round left.
        writeBytes(path, sound);
        d.apply(path);
        RelationsCache cache(&db, path);
        EXPECT_TRUE(cache.open()) << d.name;
        // Comparing whole files also asks that the build gives the same bytes each time for the
        // same rows.
        EXPECT_EQ(readBytes(path), sound) << d.name;
    }
    // Slots out of text order are refused as well.
    QByteArray b = sound;
    // Byte 28 is the low byte of the second slot's number, so 9 becomes 7, the number the first
    // slot already has. Numbers have to rise strictly; a duplicate is refused like a step back.
    b[12 + 16] = 7;
    writeBytes(path, b);
    QString why;
    // With null for the slots the call is used for its verdict alone.
    EXPECT_FALSE(RelationsCache::readDirectory(path, nullptr, &why));
    EXPECT_TRUE(RelationsCache(&db, path).open());
    EXPECT_EQ(readBytes(path), sound);
}

// Little-endian fields of the files, written here from the layouts.
QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    // Shifting the unsigned value gives the same bytes on any machine, whatever its byte order,
    // and for negative numbers too. For example, 260 becomes 04 01 00 00.
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xff);
    return b;
}

QByteArray le64(qint64 v)
{
    // The low half comes first, so (5 << 32) + 7 is written as 7 and then 5.
    return le32(qint32(quint64(v) & 0xffffffffu)) + le32(qint32(quint64(v) >> 32));
}

QByteArray stored(const QByteArray& utf8)
{
    // The first two bytes of the 32-bit size serve as the 16-bit count, which holds for strings
    // below 65536 bytes. "h3" becomes 02 00 68 33.
    return le32(utf8.size()).left(2) + utf8;
}

// Writes `records` at their offsets (the rest stays a hole) after `head`,
// and the checksum file beside: of the head and of each record.
bool writeSparse(const QString& path, const QByteArray& head, const QList<QPair<qint64, QByteArray>>& records)
{
    QFile f(path);
    // On its own, WriteOnly makes Qt empty an existing file, so no bytes of an earlier one can
    // show up in the holes.
    if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size())
        return false;
    checksum::Sums sums;
    sums.headLength = head.size();
    sums.headCrc = checksum::crcOf(head);
    for (const auto& r : records) {
        // Writing after a seek past the end leaves a gap that reads as zeros. Where the file
        // system supports sparse files the gap takes hardly any disk space, which is what makes a
        // test file of more than 20 GB practical.
        if (!f.seek(r.first) || f.write(r.second) != r.second.size())
            return false;
        // The sums follow the order of the list, and the callers give the records in the order of
        // their directory entries.
        sums.records.append(checksum::crcOf(r.second));
    }
    f.close();
    return checksum::writeSums(path, sums);
}

TEST(FileCaches, OffsetsPastFourGigabytesAreReadBack)
{
    // No database: a file that were refused could not be built again, so
    // open() passing means the file itself was accepted.
    CacheFixture db(QString::fromLatin1(kXmlTextSchema));
    // Both halves of each offset are non-zero: 1 and 100, then 5 and 7. A reader that dropped the
    // high half would look at byte 100, which is in the hole, or at byte 7, which is in the head.
    // The cast comes before the shift because an int is too narrow to be shifted by 32 bits.
    const qint64 far[2] = {(qint64(1) << 32) + 100, (qint64(5) << 32) + 7};
    {
        const QString path = db.file("2.bin");
        QByteArray head = QByteArray("ZW64") + le32(2) + le32(2);
        QList<QPair<qint64, QByteArray>> records;
        const QList<QByteArray> words[2] = {{"t3", "h3", "c3", "1", "32:2"},
                                            {"tok", QString::fromUtf8("كلمة").toUtf8(), "c", "0,1", "32:1"}};
        const qint32 numbers[2] = {3, 8};
        for (int t = 0; t < 2; ++t) {
            QByteArray record;
            head += le32(numbers[t]) + le64(far[t]);
            for (const QByteArray& w : words[t]) {
                // The size counts UTF-8 bytes, not characters, plus the two bytes of the count.
                // "t3" gives 4, and the Arabic word of four letters gives 8 + 2 = 10.
                head += le32(w.size() + 2);
                record += stored(w);
            }
            records.append({far[t], record});
        }
        ASSERT_TRUE(writeSparse(path, head, records));
        ASSERT_GT(QFileInfo(path).size(), qint64(5) << 32);
        HadithDataCache cache(&db, path);
        ASSERT_TRUE(cache.open()) << qPrintable(cache.lastFailure());
        QString t, h, c, ct, sub;
        ASSERT_TRUE(cache.getTextData(8, &t, &h, &c, &ct, &sub));
        EXPECT_EQ(QStringList({t, h, c, ct, sub}), QStringList({"tok", QString::fromUtf8("كلمة"), "c", "0,1", "32:1"}));
        ASSERT_TRUE(cache.getTextData(3, nullptr, &h, nullptr, nullptr, nullptr));
        EXPECT_EQ(h, "h3");
        // Nothing reported here means that neither read took its record for a damaged one.
        EXPECT_TRUE(db.rebuilding.isEmpty());
    }
    {
        const QString path = db.file("4.bin");
        QByteArray head = QByteArray("ZR64") + le32(2) + le32(2);
        const QByteArray items[2] = {le32(2) + le32(10) + le32(1) + le32(3) + le32(4) + le32(11) + le32(0) + le32(2),
                                     le32(7) + le32(99) + le32(5) + le32(6)};
        // Two slots of {number, 64-bit offset, count}: text 3 with two items at the first far
        // offset and text 8 with one item at the second.
        head += le32(3) + le64(far[0]) + le32(2) + le32(8) + le64(far[1]) + le32(1);
        ASSERT_TRUE(writeSparse(path, head, {{far[0], items[0]}, {far[1], items[1]}}));
        RelationsCache cache(&db, path);
        ASSERT_TRUE(cache.open()) << qPrintable(cache.lastFailure());
        TextRelations rel;
        ASSERT_TRUE(cache.getTextRelations(3, rel));
        EXPECT_EQ(rel.relations.keys(), QList<qint32>({2, 4}));
        EXPECT_EQ(rel.relations.value(4).value(0).entityId, 11);
        QList<QPair<qint32, qint32>> ranges;
        ASSERT_TRUE(cache.getRanges(8, 7, 99, ranges));
        EXPECT_EQ(ranges, (QList<QPair<qint32, qint32>>{{5, 6}}));
    }
}

TEST(FileCaches, FilesOfTheThirtyTwoBitLayoutAreBuiltAgain)
{
    CacheFixture db(twoEmptyTexts() + QStringLiteral(";") + QString::fromLatin1(kRelationsSql));
    // The earlier layouts, checksums and all: only the layout is wrong.
    QByteArray words = le32(2) + le32(5);
    // This layout has no mark and no version. After the count comes, for each text, its number and
    // six 32-bit offsets: the starts of the five strings and the end. The entries take 4 + 2 * 28
    // = 60 bytes, so text 5's strings start at 60, two bytes apart, and text 9's run from 70 to
    // 80.
    for (qint32 o : {60, 62, 64, 66, 68, 70, 9, 70, 72, 74, 76, 78, 80})
        words += le32(o);
    QByteArray relations = le32(3);
    // After the count come three slots of {number, 32-bit offset, count}, the last one empty. They
    // end at 4 + 3 * 12 = 40, where text 7's two items start; text 9's one item follows 32 bytes
    // later at 72.
    for (qint32 v : {7, 40, 2, 9, 72, 1, 0, 0, 0})
        relations += le32(v);
    struct Case {
        const char* name;
        QByteArray head;
        QList<QPair<qint64, QByteArray>> records;
        // Opens the cache on the path, hands back its last failure for the test's message, and
        // returns true only if a look-up after that gives the right value as well.
        std::function<bool(const QString&, QString*)> open;
        const char* mark;
    };
    const Case cases[] = {
        {"2.bin",
         words,
         {{60, QByteArray(10, '\0')}, {70, QByteArray(10, '\0')}},
         [&db](const QString& p, QString* why) {
             HadithDataCache c(&db, p);
             const bool ok = c.open();
             *why = c.lastFailure();
             // Starts as "x" because the stored string is empty; without that, an output that was
             // not written would look like a correct answer.
             QString h = "x";
             return ok && c.getTextData(9, nullptr, &h, nullptr, nullptr, nullptr) && h.isEmpty();
         },
         "ZW64"},
        {"4.bin",
         relations,
         {{40, le32(2) + le32(10) + le32(1) + le32(3) + le32(2) + le32(11) + le32(5) + le32(5)},
          {72, le32(4) + le32(10) + le32(0) + le32(2)}},
         [&db](const QString& p, QString* why) {
             RelationsCache c(&db, p);
             const bool ok = c.open();
             *why = c.lastFailure();
             QList<QPair<qint32, qint32>> r;
             return ok && c.getRanges(9, 4, 10, r) && r.size() == 1;
         },
         "ZR64"},
    };
    for (const Case& c : cases) {
        const QString path = db.file(c.name);
        ASSERT_TRUE(writeSparse(path, c.head, c.records));
        LogCapture log;
        QString why;
        EXPECT_TRUE(c.open(path, &why)) << c.name << " " << qPrintable(why);
        EXPECT_TRUE(log.text().contains("32-bit layout")) << qPrintable(log.text());
        EXPECT_TRUE(log.text().contains("building it again")) << qPrintable(log.text());
        // The mark is read from disk, so this shows that the file itself was replaced and not just
        // that the cache answered.
        EXPECT_EQ(readBytes(path).left(4), QByteArray(c.mark)) << c.name;
    }
}

TEST(FileCaches, ADamagedRecordIsBuiltAgainWhileRunning)
{
    CacheFixture db(QString::fromLatin1(kXmlTextSchema)
                    + QStringLiteral("insert into dtXmlText values (7, 'tok', 'head seven', '', '', '');"
                                     "insert into dtXmlText values (9, 'tok', 'head nine', '', '', '');")
                    + QString::fromLatin1(kRelationsSql));
    const QString words = db.file("2.bin"), relations = db.file("4.bin");
    ASSERT_TRUE(HadithDataCache(&db, words).open());
    ASSERT_TRUE(RelationsCache(&db, relations).open());
    const QByteArray soundWords = readBytes(words), soundRelations = readBytes(relations);
    // Last byte of each file: inside text 9's record, outside the directory.
    auto damage = [](const QString& p) {
        QByteArray b = readBytes(p);
        // Flipping one bit changes the byte whatever it was. In 2.bin it is the high byte of the
        // count of text 9's empty last string, so 0 becomes 0x4000 = 16384. In 4.bin it belongs to
        // text 9's range end, so 2 becomes 0x40000002.
        b[b.size() - 1] = char(b.at(b.size() - 1) ^ 0x40);
        writeBytes(p, b);
    };
    damage(words);
    damage(relations);
    {
        HadithDataCache wordCache(&db, words);
        RelationsCache relationCache(&db, relations);
        ASSERT_TRUE(wordCache.open()); // the directory still holds
        ASSERT_TRUE(relationCache.open());
        LogCapture log;
        QString h;
        ASSERT_TRUE(wordCache.getTextData(9, nullptr, &h, nullptr, nullptr, nullptr));
        EXPECT_EQ(h, "head nine");
        TextRelations rel;
        ASSERT_TRUE(relationCache.getTextRelations(9, rel));
        EXPECT_EQ(rel.relations.keys(), QList<qint32>({4}));
        // One report for each file, in the order of the two reads. The build is announced to the
        // host by the read that needs it, not by open().
        EXPECT_EQ(db.rebuilding, QStringList({words, relations}));
        EXPECT_TRUE(log.text().contains("damaged record; building it again")) << qPrintable(log.text());
        EXPECT_EQ(readBytes(words), soundWords);
        EXPECT_EQ(readBytes(relations), soundRelations);
        ASSERT_TRUE(relationCache.getTextRelations(9, rel)); // once: the file is sound now
        EXPECT_EQ(db.rebuilding.size(), 2);
    }
    // Where the build cannot run, the read fails and the next start builds.
    damage(relations);
    {
        RelationsCache cache(&db, relations);
        ASSERT_TRUE(cache.open());
        // Set after open(), so the cache starts normally and first needs the database when it
        // reads the damaged record.
        db.refuseDatabase = true;
        TextRelations rel;
        // With no way to repair the record the read must fail. Handing out the damaged range would
        // be worse than no answer.
        EXPECT_FALSE(cache.getTextRelations(9, rel));
        TextRelations seven;
        EXPECT_TRUE(cache.getTextRelations(7, seven)); // the sound records still answer
    }
    db.refuseDatabase = false;
    LogCapture log;
    // The open() above accepted this same damage because the directory was sound. This one has to
    // build again, so the repair that failed must leave a sign that a later open() can see.
    ASSERT_TRUE(RelationsCache(&db, relations).open());
    EXPECT_TRUE(log.text().contains("building it again")) << qPrintable(log.text());
    EXPECT_EQ(readBytes(relations), soundRelations);
}

TEST(FileCaches, SampleCorpusBuildsAndReads)
{
    const QString sample = sampleDatabase();
    // Without the sample data this test fails, while the mutant test further down is skipped.
    if (sample.isEmpty())
        FAIL() << "no sample data";
    CacheFixture db(QString(), sample);
    HadithDataCache words(&db, db.file("2.bin"));
    RelationsCache relations(&db, db.file("4.bin"));
    ASSERT_TRUE(words.open());
    ASSERT_TRUE(relations.open());
    QString head;
    ASSERT_TRUE(words.getTextData(12, nullptr, &head, nullptr, nullptr, nullptr));
    EXPECT_TRUE(head.startsWith("<w>"));
    // Every relation row of the database comes back through the file.
    QSqlQuery q(db.cacheDatabase(nullptr));
    ASSERT_TRUE(q.exec("select TextNumber, IndexID, EntityID, RangeStart, RangeEnd from dtRelations"));
    int rows = 0;
    while (q.next()) {
        ++rows;
        QList<QPair<qint32, qint32>> r;
        ASSERT_TRUE(relations.getRanges(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), r));
        // Several rows can share text, index and entity, and getRanges() gives the ranges of them
        // all, so the row's range only has to be among them.
        EXPECT_TRUE(r.contains(qMakePair(q.value(3).toInt(), q.value(4).toInt())));
    }
    // Without this, a sample with an empty relations table would pass, as the loop would not run
    // at all.
    EXPECT_GT(rows, 10);
}

} // namespace

namespace {

// Everything the two caches answer for the sample corpus: per text, its word
// strings and its relations, "-" where the look-up is refused.
QVector<QPair<QString, QString>> answersOf(IAppHost* host, const QString& words, const QString& relations,
                                           const QList<int>& texts)
{
    HadithDataCache w(host, words);
    RelationsCache r(host, relations);
    // EXPECT and not ASSERT: an ASSERT returns without a value, so it does not compile in a
    // function that returns one.
    EXPECT_TRUE(w.open());
    EXPECT_TRUE(r.open());
    QVector<QPair<QString, QString>> answers;
    for (int t : texts) {
        QString a, b, c, d, e;
        const bool hasWords = w.getTextData(t, &a, &b, &c, &d, &e);
        TextRelations rel;
        const bool hasRelations = r.getTextRelations(t, rel);
        QStringList items;
        for (auto it = rel.relations.constBegin(); it != rel.relations.constEnd(); ++it)
            for (const RelationRange& x : it.value())
                items << QStringLiteral("%1:%2:%3-%4").arg(it.key()).arg(x.entityId).arg(x.rangeStart).arg(x.rangeEnd);
        // The control character between the strings keeps their borders visible: a character that
        // moved from one string to the next would not show if they were simply joined. A text
        // without relations gives an empty string, which differs from the "-" of a refusal.
        answers.append({hasWords ? QStringList{a, b, c, d, e}.join(QChar(0x1f)) : QStringLiteral("-"),
                        hasRelations ? items.join(',') : QStringLiteral("-")});
    }
    return answers;
}

} // namespace

// Mutated files, their checksum files too: every answer is the unmutated
// file's, never a different text and, with the database at hand, never a
// refusal: a damaged directory is built again at the start, a damaged record
// on its read.
TEST(FileCaches, MutantsAreRefusedRebuiltOrAnswerAsTheGoodFile)
{
    const QString sample = sampleDatabase();
    if (sample.isEmpty())
        GTEST_SKIP() << "no sample data";
    CacheFixture db(QString(), sample);
    QList<int> texts;
    {
        // The block ends the query once the numbers are read, so no statement is left open on this
        // thread's connection when the caches start to build.
        QSqlQuery q(db.cacheDatabase(nullptr));
        ASSERT_TRUE(q.exec("select TextNumber from dtText order by TextNumber"));
        while (q.next())
            texts << q.value(0).toInt();
    }
    ASSERT_GT(texts.size(), 10);
    const QString words = db.file("2.bin"), relations = db.file("4.bin");
    // This first call also builds the two files and their checksum files, so it has to come before
    // the loop reads them as originals.
    const auto good = answersOf(&db, words, relations, texts);

    int refused = 0, rebuilt = 0, same = 0;
    for (const QString& target : {words, words + ".crc", relations, relations + ".crc"}) {
        const QByteArray original = readBytes(target);
        ASSERT_FALSE(original.isEmpty()) << qPrintable(target);
        for (const testutil::Mutant& m : testutil::mutantsOf(original, 60, 12)) {
            writeBytes(target, m.bytes);
            // New caches are made inside, so the mutated file goes through both the check at the
            // start and the reads.
            const auto got = answersOf(&db, words, relations, texts);
            bool anyRefused = false;
            for (int i = 0; i < texts.size(); ++i) {
                for (int part = 0; part < 2; ++part) {
                    const QString& g = part ? got[i].second : got[i].first;
                    const QString& o = part ? good[i].second : good[i].first;
                    if (g == o)
                        continue;
                    // A refusal is the only difference let through here; any other text is a
                    // failure at once. Refusals are counted and have to be 0 at the end.
                    EXPECT_EQ(g, QStringLiteral("-")) << qPrintable(target) << " " << qPrintable(m.what) << ": text "
                                                      << texts[i] << (part ? " relations" : " words") << " differ";
                    anyRefused = true;
                }
            }
            // Sorts each mutant by its outcome. If the answers agree, the bytes on disk tell the
            // rest: equal to the original means the file was built again, and different means the
            // mutant stayed in place and did not change an answer.
            if (anyRefused)
                ++refused;
            else if (readBytes(target) == original)
                ++rebuilt;
            else
                ++same;
            // Put back after each mutant, so that the next one is the only change to the four
            // files.
            writeBytes(target, original);
        }
    }
    // If no mutant led to a rebuild, the mutations would not have reached what the checks cover
    // and the other counts would prove little.
    EXPECT_GT(rebuilt, 0);
    EXPECT_EQ(refused, 0);
    std::printf("2.bin/4.bin mutants: %d refused, %d rebuilt, %d answered as the good file\n", refused, rebuilt, same);
}

TEST(RelationsCache, ARebuildIsReadFromTheNewFile)
{
    CacheFixture db(kRelationsSql);
    const QString path = db.file("4.bin");
    RelationsCache cache(&db, path);
    ASSERT_TRUE(cache.open());
    TextRelations r;
    ASSERT_TRUE(cache.getTextRelations(9, r));
    EXPECT_EQ(r.relations.value(4).size(), 1);
    // More items before text 9: its items move further into the file.
    ASSERT_TRUE(db.exec(QStringLiteral("insert into dtRelations values (7, 2, 12, 0, 0), (7, 2, 13, 1, 1), "
                                       "(9, 4, 11, 3, 4)")));
    // Text 7 goes from two items to four, so text 9's start moves from 44 + 2 * 16 = 76 to 44 + 4
    // * 16 = 108. The old offset used on the new file would give items of text 7.
    ASSERT_TRUE(cache.build(path));
    ASSERT_TRUE(cache.getTextRelations(9, r));
    EXPECT_EQ(r.relations.value(4).size(), 2);
    QList<QPair<qint32, qint32>> ranges;
    ASSERT_TRUE(cache.getRanges(7, 2, 13, ranges));
    EXPECT_EQ(ranges, (QList<QPair<qint32, qint32>>{{1, 1}}));
    const Handles h = handlesOn(path);
    if (h.current >= 0) {
        EXPECT_EQ(h.current, 1);
        EXPECT_EQ(h.replaced, 0) << "the replaced file is still held";
    }
}

// What a rebuild relies on where an open file cannot be renamed over: while
// a Replacing lives the handle is closed, and the read after it opens the
// file now at the path.
TEST(RecordFile, ClosedWhileReplacingAndReopenedOnTheNewFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.bin"));
    writeBytes(path, "0123456789");
    cachefile::RecordFile file(path);
    QByteArray bytes;
    {
        const cachefile::RecordFile::Reading reading = file.reading();
        ASSERT_TRUE(reading.read(2, 3, &bytes));
        EXPECT_EQ(bytes, "234");
        // The read would need 8 + 3 = 11 bytes and the file has 10. It fails as a whole and does
        // not return the two bytes that are there.
        EXPECT_FALSE(reading.read(8, 3, &bytes)) << "past the end";
        EXPECT_FALSE(reading.read(-1, 1, &bytes));
        EXPECT_EQ(bytes, "234") << "a failed read leaves the output";
    }
    {
        const cachefile::RecordFile::Replacing replacing = file.replacing();
        const Handles held = handlesOn(path);
        if (held.current >= 0) {
            EXPECT_EQ(held.current + held.replaced, 0) << "a handle is open while the file is replaced";
        }
        writeBytes(path + ".new", "abcdefghij");
        // QFile::rename() does not overwrite an existing file, so the old one is removed first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + ".new", path));
    }
    // The old file would give "234" here, so "cde" proves that the handle was opened anew.
    ASSERT_TRUE(file.reading().read(2, 3, &bytes));
    EXPECT_EQ(bytes, "cde");

    // A missing file fails the read, and is opened once it is there again.
    {
        // Taking a Replacing and letting it go closes the handle. Otherwise, on systems where an
        // open file can still be read after its removal, the read below could succeed on the
        // removed file.
        const cachefile::RecordFile::Replacing replacing = file.replacing();
    }
    QFile::remove(path);
    EXPECT_FALSE(file.reading().read(0, 1, &bytes));
    writeBytes(path, "xyz");
    ASSERT_TRUE(file.reading().read(1, 2, &bytes));
    EXPECT_EQ(bytes, "yz");
}

namespace {

// The record of one row as plain SQL gives it: each of the five values read as
// text through the driver, written with its 16-bit count.
QByteArray recordFromSql(QSqlDatabase db, qint32 textNumber)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select tokenizedWords, headWords, clearedText, ctHeadWords, subtokens from dtXmlText "
                             "where textNumber = ?"));
    q.addBindValue(textNumber);
    // The text returned without a row makes the caller's comparison fail visibly, where an empty
    // array could equal an empty record.
    if (!q.exec() || !q.next())
        return QByteArray("no row");
    QByteArray record;
    for (int c = 0; c < 5; ++c) {
        const QByteArray utf8 = q.value(c).toString().toUtf8();
        // The count goes low byte first, so a string of 300 bytes starts with 2c 01.
        record.append(char(utf8.size() & 0xff)).append(char(utf8.size() >> 8)).append(utf8);
    }
    return record;
}

} // namespace

// Every record of a built file holds the bytes plain SQL gives for its row,
// also where a value is not plain UTF-8 text (a number, a blob, bytes that are
// not UTF-8, a BOM, a character past the 16-bit plane, a null).
TEST(HadithDataCache, EveryRecordIsItsRowAsPlainSqlReadsIt)
{
    CacheFixture db(QString::fromLatin1(kXmlTextSchema));
    // Mostly values for which the bytes in the table need not be the text the driver returns. The
    // expected record comes from the driver's own conversion and not from literals here, so the
    // build has to agree with it, whatever it makes of a byte such as FF.
    const char* const rows[] = {
        "(1, 'حدثنا', 'قال', 'النص', '0,1', '32:1')",
        "(2, 'a😀b', '', null, 'x', 'y')",                     // four-byte UTF-8, a null
        "(3, 42, 'n', 'n', 'n', 'n')",                        // an integer
        "(4, 'f', 2.5, 'f', 'f', 'f')",                       // a real
        "(5, X'616263', 'b', 'b', 'b', 'b')",                 // a blob
        "(6, cast(X'61FF62' as text), 'i', 'i', 'i', 'i')",   // bytes that are not UTF-8
        "(7, cast(X'EDA080' as text), 's', 's', 's', 's')",   // an encoded surrogate
        "(8, cast(X'C0AF' as text), 'o', 'o', 'o', 'o')",     // an overlong form
        "(9, cast(X'EFBBBF41' as text), 'm', 'm', 'm', 'm')", // a leading BOM
        "(10, cast(X'410042' as text), 'z', 'z', 'z', 'z')",  // a NUL inside
    };
    for (const char* row : rows)
        ASSERT_TRUE(db.exec(QStringLiteral("insert into dtXmlText values %1").arg(QString::fromUtf8(row)))) << row;
    for (int t = 11; t <= 40; ++t) // more than one run's worth of plain rows around the odd ones
        ASSERT_TRUE(
            db.exec(QStringLiteral("insert into dtXmlText values (%1, 'كلمة %1', 'ك', 'ن', '0', '1:1')").arg(t)));
    HadithDataCache cache(&db, db.file("2.bin"));
    ASSERT_TRUE(cache.build(db.file("2.bin")));
    QVector<HadithDataCache::Entry> entries;
    QString why;
    ASSERT_TRUE(HadithDataCache::readDirectory(db.file("2.bin"), &entries, &why)) << qPrintable(why);
    // Ten rows from the list and thirty from the loop, so a row left out because of an odd value
    // would show here.
    ASSERT_EQ(entries.size(), 40);
    const QByteArray bytes = readBytes(db.file("2.bin"));
    for (const HadithDataCache::Entry& e : entries) {
        // The sizes include each string's two count bytes, so their sum is the length of the whole
        // record.
        qint64 length = 0;
        for (quint32 size : e.sizes)
            length += size;
        // Compared as hex, so that a zero or invalid byte in a record can be read in the failure
        // message.
        EXPECT_EQ(bytes.mid(int(e.offset), int(length)).toHex(), recordFromSql(db.database(), e.textNumber).toHex())
            << "text " << e.textNumber;
    }
}

TEST(HadithDataCache, Utf8ThatComesBackFromAQStringIsTakenAsItIs)
{
    // taken is true where turning the bytes into a QString and back gives the same bytes. Bytes
    // that are not valid UTF-8 fail this, and so does a leading BOM, which is valid but which the
    // conversion drops.
    const struct {
        const char* hex;
        bool taken;
    } cases[] = {
        {"", true},          {"616263", true},    {"d8add8afd8abd986d8a7", true}, // حدثنا
        {"f09f9880", true},                                                       // U+1F600
        {"f48fbfbf", true},                                                       // U+10FFFF
        {"00", true},        {"ff", false},       {"c0af", false},                // overlong '/'
        {"e080af", false},                                                        // overlong
        {"eda080", false},                                                        // U+D800
        {"f4908080", false},                                                      // past U+10FFFF
        {"d8", false},                                                            // cut short
        {"e0a0", false},     {"efbbbf41", false},                                 // leading BOM
        {"41efbbbf", true},                                                       // a BOM inside is a character
        {"80", false},                                                            // a lone continuation
    };
    for (const auto& c : cases) {
        const QByteArray b = QByteArray::fromHex(c.hex);
        EXPECT_EQ(wordrows::roundTrips(b.constData(), b.size()), c.taken) << c.hex;
        // Checks the table itself against Qt. A wrong true would let through bytes that a QString
        // does not give back.
        if (c.taken) { // what is taken must be what the QString round trip gives
            EXPECT_EQ(QString::fromUtf8(b.constData(), b.size()).toUtf8().toHex(), b.toHex()) << c.hex;
        }
    }
}
