/*
 * Tests the search completion helper, which counts the words and word runs of a text table, keeps
 * them in an index file and suggests completions or next words from them. The hosts supply the
 * data folder, the database connection and the preferences, and each has a temporary folder, so a
 * test can damage or remove its index without touching another's. The usual path is to start a
 * helper, which loads the file or builds it from the database, and then ask for suggestions. Later
 * tests compare the indexes of a sample corpus with plain counts and with a plain read of the
 * file, and follow the background job from start to success, failure or stop.
 */
#include "search/completion/ftshelper.h"
#include "tests/testutil/plainstream.h"
#include "tests/testutil/testdata.h"

#include "core/preferencesfile.h"
#include "core/progressproxy.h"
#include "query/ngram/normalise.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// A data folder with a dtXmlText table and a preferences file of its own.
class Host : public IFTSHelperHost {
public:
    // The connection and the preferences file get random names, so that several hosts can live in
    // one process. Text numbers start at 1 and follow the list. The inserts share one transaction,
    // which spares a commit for each of the 1200 rows some tests use.
    explicit Host(const QStringList& texts)
        : connection(QUuid::createUuid().toString()),
          prefs(QStringLiteral(".KVO-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QSqlDatabase db = testutil::addDatabase(connection, dir.filePath(QStringLiteral("6.bin")));
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("create table dtXmlText (TextNumber integer, ClearedText text)"));
        db.transaction();
        q.prepare(QStringLiteral("insert into dtXmlText values (?, ?)"));
        for (int i = 0; i < texts.size(); ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(texts[i]);
            q.exec();
        }
        db.commit();
    }
    ~Host() override
    {
        // The preferences file is removed by hand, as it is not placed in `dir`. The database and
        // the index go with the temporary folder, which is deleted after this body has run.
        QFile::remove(prefs.filePath());
        QSqlDatabase::database(connection).close();
    }

    QString dataPath() const { return dir.path(); }
    QString dataFile(const QString& name) const override { return dataPath() + QLatin1Char('/') + name; }
    QSqlDatabase database() override
    {
        // An invalid connection stands for a database that cannot be had. Tests use it to prove
        // that a helper got its data from the file alone.
        if (!useDatabase)
            return QSqlDatabase();
        if (QThread::currentThread() == owner)
            return QSqlDatabase::database(connection);
        // A job on a pool thread gets a connection of its own, as the application
        // gives it: a connection answers only on the thread that made it.
        const QString name = connection + QString::number(quintptr(QThread::currentThreadId()));
        // The name holds the thread's id, so a second call on the same thread finds the connection
        // made by the first instead of replacing it.
        if (!QSqlDatabase::contains(name))
            testutil::addDatabase(name, dir.filePath(QStringLiteral("6.bin"))).open();
        return QSqlDatabase::database(name);
    }
    PreferencesFile* preferences() override { return &prefs; }
    QString indexFile() const { return dir.filePath(QStringLiteral("fth.ng")); }

    QTemporaryDir dir;
    QString connection;
    PreferencesFile prefs;
    // The thread that made the host, and with it the connection opened in the constructor.
    QThread* owner = QThread::currentThread();
    bool useDatabase = true;
};

// The expected lists below are worked out from exactly these texts. Another text here can add
// completions or followers and so change the results of many tests.
const QStringList corpus = {
    QStringLiteral("قال رسول الله صلى الله عليه وسلم"),
    QStringLiteral("إنما الأعمال بالنيات وإنما لكل امرئ ما نوى"),
    QStringLiteral("قال رسول الله إنما الأعمال بالنيات"),
    QStringLiteral("و قالت عائشة رضي الله عنها"),
    QStringLiteral("قَالَ أَبُو هُرَيْرَةَ"), // harakat are dropped before indexing
};

// Splits a line at spaces into the word list getSuggestions takes. Repeated spaces give no empty
// words.
QStringList words(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TEST(FTSHelper, StartsFromThePreferenceAndBuildsTheFileOnce)
{
    Host host(corpus);
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(-1, false));
    // The value holds the on/off flag and the run length, here on and 3. With -1 as its order,
    // initialize takes the run length from here.
    EXPECT_EQ(host.prefs.value(QStringLiteral("FTSHSettings")), QStringLiteral("1;3"));
    EXPECT_EQ(helper.order, 3);
    EXPECT_EQ(helper.indexPath, host.indexFile());
    ASSERT_TRUE(QFile::exists(host.indexFile()));
    // With true the word at the given position is completed; with false the line is continued by a
    // next word. The position counts from 0.
    EXPECT_EQ(helper.getSuggestions(true, words("صل"), 0, false), QStringList{"صلى"});

    // A second start reads the file: no database needed.
    host.useDatabase = false;
    FTSHelper again(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(again.initialize(-1, false));
    // The ids have to survive the file too, since the postings of the character index refer to
    // words by id.
    EXPECT_EQ(again.wordsById, helper.wordsById);
    EXPECT_EQ(again.getSuggestions(false, words("رسول"), 0, false), QStringList{"رسول الله"});
}

TEST(FTSHelper, SuggestionsSwitchedOffLoadNothing)
{
    Host host(corpus);
    // The flag is off but the run length stays 3. initialize still returns true, because being
    // switched off is not a failure, and it neither builds a file nor loads one.
    host.prefs.setFlagCount(QStringLiteral("FTSHSettings"), false, 3);
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(-1, false));
    EXPECT_FALSE(QFile::exists(host.indexFile()));
    EXPECT_TRUE(helper.getSuggestions(true, words("قا"), 0, false).isEmpty());
    EXPECT_TRUE(helper.getSuggestions(false, words("رسول"), 0, false).isEmpty());
}

TEST(FTSHelper, AFileOfAnotherRunLengthIsRebuilt)
{
    Host host(corpus);
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));
    // The file was written for runs of three, so asking for four makes load refuse it. The
    // initialize that follows then rebuilds without being forced to.
    helper.order = 4;
    EXPECT_FALSE(helper.load());
    ASSERT_TRUE(helper.initialize(4, false));
    EXPECT_TRUE(helper.load());
    // Runs of four words are now counted: three words get continuations.
    EXPECT_EQ(helper.getSuggestions(false, words("قال رسول الله"), 0, false),
              (QStringList{"قال رسول الله إنما", "قال رسول الله صلى"}));
}

TEST(FTSHelper, DamagedFilesAreRefusedAndRebuilt)
{
    Host host(corpus);
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));
    QFile f(host.indexFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();

    // Written beside it and renamed over, as the system replaces its derived
    // files: the loaded index keeps the pages of the file it read.
    const auto writeFile = [&](const QByteArray& bytes) {
        const QString beside = host.indexFile() + QStringLiteral(".new");
        QFile out(beside);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        QFile::remove(host.indexFile());
        ASSERT_TRUE(QFile::rename(beside, host.indexFile()));
    };
    // One byte ends inside the two-byte magic number. Seven end inside the word count, after two
    // bytes of magic and four of run length. The other cuts fall in the body and just before the
    // end, so a file that starts well must still be refused.
    for (int cut : {1, 7, whole.size() / 2, whole.size() - 3}) {
        writeFile(whole.left(cut));
        EXPECT_FALSE(helper.load()) << cut;
        // What was loaded before stays usable.
        EXPECT_EQ(helper.getSuggestions(true, words("صل"), 0, false), QStringList{"صلى"}) << cut;
    }
    QByteArray badMagic = whole;
    // One bit of the first byte is flipped and the length stays the same, so the file is not
    // refused for being short.
    badMagic[0] = char(badMagic[0] ^ 0x40);
    writeFile(badMagic);
    EXPECT_FALSE(helper.load());

    // A new helper has no older index to fall back on, so its suggestions must come from the
    // rebuild.
    FTSHelper fresh(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(fresh.initialize(3, false));
    EXPECT_EQ(fresh.getSuggestions(true, words("صل"), 0, false), QStringList{"صلى"});
}

TEST(FTSHelper, BuildFailsWithoutTextsOrDatabase)
{
    // The table exists but has no rows. That counts as a failed build, and no empty index file may
    // be left for a later start to load.
    Host empty(QStringList{});
    FTSHelper helper(QStringLiteral("fth"), nullptr, &empty);
    EXPECT_FALSE(helper.initialize(3, false));
    EXPECT_FALSE(QFile::exists(empty.indexFile()));

    Host noDb(corpus);
    noDb.useDatabase = false;
    FTSHelper other(QStringLiteral("fth"), nullptr, &noDb);
    // Forced, so no file is consulted, and the build has no database to read.
    EXPECT_FALSE(other.initialize(3, true));
}

TEST(FTSHelper, CompletesTheWordNearestFirst)
{
    Host host(corpus);
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));

    // At the start of words only; "قال" also comes from the text with harakat.
    EXPECT_EQ(helper.getSuggestions(true, words("قا"), 0, false), (QStringList{"قال", "قالت"}));
    // Equal distances in string order.
    EXPECT_EQ(helper.getSuggestions(true, words("ع"), 0, false), (QStringList{"عليه", "عنها", "عائشة"}));
    // Anywhere: also words that hold the run inside.
    EXPECT_EQ(helper.getSuggestions(true, words("نما"), 0, true), (QStringList{"إنما", "وإنما"}));
    EXPECT_EQ(helper.getSuggestions(true, words("نما"), 0, false), QStringList{});
    // Words of one letter are never offered.
    EXPECT_EQ(helper.getSuggestions(true, words("و"), 0, false), (QStringList{"وسلم", "وإنما"}));
    EXPECT_TRUE(helper.getSuggestions(true, words("زز"), 0, false).isEmpty());
    EXPECT_TRUE(helper.getSuggestions(true, QStringList(), 0, false).isEmpty());
}

TEST(FTSHelper, CompletedLinesMustOccurInTheTexts)
{
    Host host(corpus);
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));
    // "الله", "الأعمال" both start with "ال"; only "رسول الله" occurs.
    EXPECT_EQ(helper.getSuggestions(true, words("رسول ال"), 1, false), QStringList{"رسول الله"});
    EXPECT_EQ(helper.getSuggestions(true, words("إنما ال"), 1, false), QStringList{"إنما الأعمال"});
    // Position 0 picks the first word for completion while the second stays as typed. "قالت" also
    // starts with "قا", but "قالت رسول" is in no text, so it drops out.
    EXPECT_EQ(helper.getSuggestions(true, words("قا رسول"), 0, false), QStringList{"قال رسول"});
    // Only the word at the given position is completed. The unknown word before it is not
    // corrected, so no line can match.
    EXPECT_TRUE(helper.getSuggestions(true, words("مجهول ال"), 1, false).isEmpty());
    // Four words are beyond runs of three.
    EXPECT_TRUE(helper.getSuggestions(true, words("قال رسول الله ص"), 3, false).isEmpty());
}

TEST(FTSHelper, NextWordsFollowTheLine)
{
    Host host(corpus);
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));
    // Each of the four followers occurs once after "الله". They are expected in string order, not
    // in the order of the texts, where "صلى" would come first.
    EXPECT_EQ(helper.getSuggestions(false, words("الله"), 0, false),
              (QStringList{"الله إنما", "الله صلى", "الله عليه", "الله عنها"}));
    EXPECT_EQ(helper.getSuggestions(false, words("إنما الأعمال"), 1, false), QStringList{"إنما الأعمال بالنيات"});
    // A next word here would need a run of four, and the index counts runs of three at most. The
    // rebuild test above gets answers for the same line with an order of 4.
    EXPECT_TRUE(helper.getSuggestions(false, words("قال رسول الله"), 2, false).isEmpty());
    EXPECT_TRUE(helper.getSuggestions(false, words("مجهول"), 0, false).isEmpty());
    // One-letter words still count in the word model.
    EXPECT_EQ(helper.getSuggestions(false, words("و"), 0, false), QStringList{"و قالت"});
}

TEST(FTSHelper, EditDistanceCountsUnitEdits)
{
    // Insertion, deletion and substitution cost one each. "kitten" to "sitting" takes two
    // substitutions and one insertion; "flaw" to "lawn" drops the first letter and adds one at the
    // end.
    struct Case {
        const char* a;
        const char* b;
        int distance;
    } const cases[] = {
        {"", "", 0},        {"abc", "", 3},    {"", "ab", 2},       {"kitten", "sitting", 3},
        {"قال", "قالت", 1}, {"قال", "مال", 1}, {"flaw", "lawn", 2}, {"same", "same", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FTSHelper::editDistance(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.distance) << c.a;
        // The same pair the other way round, since the distance must not depend on which word
        // comes first.
        EXPECT_EQ(FTSHelper::editDistance(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), c.distance) << c.a;
    }
}

namespace {
// Says it is cancelled from the very first poll and records the progress it is told, so a test can
// see how far the work got before it asked.
class CancelAfter : public ProgressProxy {
public:
    bool wasCanceled() override { return ++polls >= 1; }
    void updateProgress(qint32 done, qint32 total) override { reports << qMakePair(done, total); }
    int polls = 0;
    QList<QPair<int, int>> reports;
};
} // namespace

TEST(FTSHelper, BuildReportsBatchesAndStopsWhenCancelled)
{
    QStringList many;
    // The number makes one new word per row, so the word list grows large enough to be reported in
    // batches too.
    for (int i = 0; i < 1200; ++i)
        many << QStringLiteral("نص رقم %1").arg(i);
    Host host(many);
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    QList<QPair<int, int>> signalled;
    QObject::connect(&helper, &FTSHelper::progress, [&](qint32 d, qint32 t) { signalled << qMakePair(d, t); });
    // build is called directly here, without initialize, so the test has to set the run length and
    // the path itself.
    helper.order = 3;
    helper.indexPath = host.indexFile();
    ASSERT_TRUE(helper.build());
    // Rows 500 and 1000 of 1200, then words: "نص", "رقم" and the 1190 numbers of two digits or more.
    EXPECT_EQ(signalled.mid(0, 2), (QList<QPair<int, int>>{{500, 1200}, {1000, 1200}}));
    // Only full batches of 500 are reported. Neither phase sends a last signal for its remainder,
    // so 1200 and 1192 never appear as a done count.
    EXPECT_EQ(signalled.mid(2), (QList<QPair<int, int>>{{500, 1192}, {1000, 1192}}));

    CancelAfter cancel;
    helper.progressProxy = &cancel;
    // Removes the file of the first build; otherwise the last check could not tell whether the
    // cancelled build wrote one.
    QFile::remove(host.indexFile());
    EXPECT_FALSE(helper.build());
    // The first batch is reported before the cancel takes effect, and nothing after it.
    EXPECT_EQ(cancel.reports, (QList<QPair<int, int>>{{500, 1200}}));
    EXPECT_FALSE(QFile::exists(host.indexFile()));
}

TEST(FTSHelper, CancelledRebuildKeepsTheLoadedIndexAndItsFile)
{
    QStringList many;
    for (int i = 0; i < 1200; ++i)
        many << QStringLiteral("قال رسول الله نص رقم %1").arg(i);
    Host host(many);
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));
    QFile before(host.indexFile());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = before.readAll();
    before.close();
    const QStringList oldNext = helper.getSuggestions(false, words("قال رسول"), 1, false);
    // An empty list would make the comparison after the cancel prove nothing.
    ASSERT_FALSE(oldNext.isEmpty());

    CancelAfter cancel;
    helper.progressProxy = &cancel;
    // A forced rebuild with another run length, cancelled at its first poll. The new order must
    // not stick, because the loaded index and the file still hold runs of three.
    EXPECT_FALSE(helper.initialize(2, true));
    // `cancel` is destroyed before `helper`, so the pointer to it is taken back here.
    helper.progressProxy = nullptr;
    EXPECT_EQ(helper.order, 3) << "the run length of the index still loaded";
    QFile after(host.indexFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), oldBytes);
    EXPECT_EQ(helper.getSuggestions(false, words("قال رسول"), 1, false), oldNext);
    // The next start still loads the file as it is.
    FTSHelper restarted(QStringLiteral("fth"), nullptr, &host);
    // load is called without initialize, so it needs the run length to compare with the file and
    // the path to read.
    restarted.order = 3;
    restarted.indexPath = host.indexFile();
    EXPECT_TRUE(restarted.load());
}

// The start-up's step makes the helper at once; its job builds the file, or
// reports through loadFailed that it cannot.
class StepHost : public Host {
public:
    using Host::Host;
    // Keeps the future so that a test can wait for the job's outcome through result().
    void addBackgroundTask(const QString&, const QFuture<bool>& future) override { futures << future; }
    // With `gated`, the job's first use of the database waits until the test
    // has connected to the helper's signals (at most ten seconds).
    QSqlDatabase database() override
    {
        if (gated && QThread::currentThread() != owner)
            go.tryAcquire(1, 10000);
        return Host::database();
    }
    QList<QFuture<bool>> futures;
    bool gated = false;
    QSemaphore go;
};

TEST(FTSHelper, StartUpStepMakesTheHelperOrLogsTheFailure)
{
    auto host = std::make_unique<StepHost>(corpus);
    // The host is moved into startFtsHelper, so a plain pointer is kept to look at its futures and
    // paths afterwards.
    StepHost* h = host.get();
    QObject parent;
    QList<int> seen;
    FTSHelper* helper = startFtsHelper(&parent, std::move(host), [&](qint32 d, qint32) { seen << d; });
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->parent(), &parent);
    EXPECT_EQ(helper->name, QStringLiteral("fth"));
    ASSERT_EQ(h->futures.size(), 1);
    // result() blocks until the job has ended, so the checks on the file and on isReady that
    // follow cannot run too early.
    EXPECT_TRUE(h->futures.first().result());
    EXPECT_TRUE(QFile::exists(h->indexFile()));
    EXPECT_TRUE(helper->isReady());
    EXPECT_EQ(helper->getSuggestions(true, words("صل"), 0, false), QStringList{"صلى"});
    emit helper->progress(7, 9);
    // Only the signal emitted by hand is seen. Five texts and their few words do not fill a batch
    // of 500, so the build itself reports nothing.
    EXPECT_EQ(seen, QList<int>{7});

    // The listener is there before the job starts, however soon it fails;
    // it hears the failure on the job's thread, before the job's result.
    QObject other;
    auto empty = std::make_unique<StepHost>(QStringList{});
    StepHost* e = empty.get();
    QStringList failures;
    FTSHelper* failing =
        startFtsHelper(&other, std::move(empty), nullptr, [&](const QString& why) { failures << why; });
    // The helper is returned even though its build will fail, since the failure is known only once
    // the job has run.
    ASSERT_NE(failing, nullptr);
    ASSERT_EQ(e->futures.size(), 1);
    EXPECT_FALSE(e->futures.first().result());
    // The job's thread writes this list. Reading it is in order only because result() above has
    // already waited for the job.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(e->indexFile())) << qPrintable(failures.first());
    EXPECT_FALSE(QFile::exists(e->indexFile()));
}

namespace {
// A copy of the sample corpus's database (other tests may encipher the staged
// one while this runs), with the index in the same folder of the test's.
class SampleHost : public IFTSHelperHost {
public:
    SampleHost() : connection(QUuid::createUuid().toString())
    {
        const QString copy = dir.filePath(QStringLiteral("6.bin"));
        QFile::copy(testutil::sampleData() + QStringLiteral("/6.bin"), copy);
        QSqlDatabase db = testutil::addDatabase(connection, copy);
        db.open();
    }
    // This body runs before the members are destroyed, so the connection is closed before `dir`
    // deletes the database file.
    ~SampleHost() override { QSqlDatabase::database(connection).close(); }
    QString dataPath() const { return dir.path(); }
    QString dataFile(const QString& name) const override { return dataPath() + QLatin1Char('/') + name; }
    QSqlDatabase database() override { return QSqlDatabase::database(connection); }
    // With no preferences to read a run length from, the tests on this host pass the order 3
    // explicitly.
    PreferencesFile* preferences() override { return nullptr; }

    QTemporaryDir dir;
    QString connection;
};
} // namespace

TEST(FTSHelper, SampleCorpusCompletesAndContinuesItsPhrases)
{
    SampleHost host;
    ASSERT_TRUE(QFile::exists(testutil::sampleData() + QStringLiteral("/6.bin")));
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));
    EXPECT_GT(helper.wordsById.size(), 100);
    // The sample's full list of completions is not fixed here, so the test asks only that the
    // expected phrase is among them.
    EXPECT_TRUE(helper.getSuggestions(true, words("بالني"), 0, false).contains(QStringLiteral("بالنيات")));
    EXPECT_TRUE(helper.getSuggestions(false, words("الأعمال"), 0, false).contains(QStringLiteral("الأعمال بالنيات")));
    EXPECT_TRUE(
        helper.getSuggestions(true, words("الأعمال بالني"), 1, false).contains(QStringLiteral("الأعمال بالنيات")));
}

// The character index as built over the sample's words: every run of one to
// four characters (a leading "$" marks a word's start) finds the words that
// hold it, once per place, as a scan of the word list finds them.
TEST(FTSHelper, SampleCharacterIndexFindsEveryRunOfItsWords)
{
    SampleHost host;
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));
    ASSERT_GT(helper.wordsById.size(), 100);
    QMap<QString, QList<int>> runs;
    for (auto it = helper.wordsById.constBegin(); it != helper.wordsById.constEnd(); ++it) {
        // For a word "ab" the marked form is "$ab", which gives the runs "$", "$a", "$ab", "a",
        // "ab" and "b". A word that holds a run twice gets its id appended twice, as the index is
        // expected to return it.
        const QString marked = QLatin1Char('$') + it.value();
        for (int from = 0; from < marked.size(); ++from)
            for (int length = 1; length <= 4 && from + length <= marked.size(); ++length)
                runs[marked.mid(from, length)].append(it.key());
    }
    for (auto it = runs.constBegin(); it != runs.constEnd(); ++it) {
        QList<int> found = helper.charIndex.find(QList<QChar>(it.key().begin(), it.key().end()));
        QList<int> expected = it.value();
        // Sorting drops the order but keeps repeated ids, so a word found once too often or too
        // seldom still fails.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(found, expected) << qPrintable(it.key());
    }
}

// The word model as built in runs of three texts on all cores and read back
// from the file: the counts, ids and run keys of the one-pass counting index
// over the same texts, in text order.
class RunsSampleHost : public SampleHost {
public:
    // The number of texts counted together in one part of the build, not the run length in words,
    // which is the 3 passed to initialize.
    int runLength() const override { return 3; }
    bool threadSafe() const override { return true; }
    QSqlDatabase database() override
    {
        // One connection per thread, as the application gives its jobs.
        const QString name = connection + QString::number(quintptr(QThread::currentThreadId()));
        // Jobs ask for connections in parallel. The lock makes the check for a name and the adding
        // of the connection one step.
        QMutexLocker hold(&lock);
        if (!QSqlDatabase::contains(name)) {
            QSqlDatabase db = testutil::addDatabase(name, dir.filePath(QStringLiteral("6.bin")));
            db.open();
        }
        return QSqlDatabase::database(name);
    }
    QMutex lock;
};

TEST(FTSHelper, SampleWordModelIsTheOnePassCountOfItsTexts)
{
    RunsSampleHost host;
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));

    NGram2 expected;
    QSqlQuery q(QSqlDatabase::database(host.connection));
    // Ids are compared below as well as counts, so the texts must be added in the order the build
    // numbers them by.
    ASSERT_TRUE(q.exec("select ClearedText from dtXmlText order by TextNumber"));
    int texts = 0;
    while (q.next()) {
        // The texts are prepared here as the index is expected to hold them: diacritics dropped,
        // then split at spaces without empty words. Any difference in this step would change the
        // tokens and all ids after them.
        expected.add(zvn::removeDiacritics(q.value(0).toString()).split(QLatin1Char(' '), Qt::SkipEmptyParts), 3);
        ++texts;
    }
    ASSERT_GT(texts, 30);
    const NGram2& built = helper.wordModel;
    EXPECT_EQ(built.unigrams.tokens, expected.unigrams.tokens);
    EXPECT_EQ(built.unigrams.counts, expected.unigrams.counts);
    EXPECT_EQ(built.unigrams.dictionary, expected.unigrams.dictionary);
    ASSERT_EQ(built.levels.size(), expected.levels.size());
    // Starts at 1 because single words are held in `unigrams`, compared above. The size check
    // keeps two almost empty levels from passing as equal.
    for (int l = 1; l < expected.levels.size(); ++l) {
        ASSERT_GT(expected.levels.at(l)->keys.size(), 100) << l;
        EXPECT_EQ(built.levels.at(l)->keys, expected.levels.at(l)->keys) << l;
        EXPECT_EQ(built.levels.at(l)->counts, expected.levels.at(l)->counts) << l;
    }
}

namespace {
// The sample's completion file read with nothing but QDataStream into maps
// and lists, as the indexes were held before their lean form.
struct PlainLevel {
    // Maps the pair of ids that makes up a run to the run's own id, which is the index into
    // `counts` and, for character runs, into `postings`. QMap keeps the pairs sorted by first and
    // then second id, which the check of the followers relies on.
    QMap<QPair<qint32, qint32>, qint32> keys;
    QVector<qint32> counts;
    QVector<QList<qint32>> postings;
};

void readPlainKeys(QDataStream& in, quint32 n, PlainLevel& level)
{
    testutil::readPlainKeys(in, n, level.keys);
}

void readPlainPostings(QDataStream& in, int n, PlainLevel& level)
{
    testutil::readPlainPostings(in, n, level.counts, level.postings);
}

// Reads a count and then that many values.
QVector<qint32> readPlainInts(QDataStream& in)
{
    qint32 n = 0;
    in >> n;
    QVector<qint32> v(n);
    for (qint32& x : v)
        in >> x;
    return v;
}
} // namespace

// The indexes as loaded from the sample's file against a plain read of it:
// every run key's id, every posting and count, and the followers of every run
// the word model holds.
TEST(FTSHelper, SampleIndexesLookUpAsThePlainReadOfTheirFile)
{
    SampleHost host;
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    ASSERT_TRUE(helper.initialize(3, false));
    QFile file(helper.indexPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    // Must be set before the first read, because the stream's format decides how the numbers and
    // strings are decoded.
    zvn::setCacheStreamFormat(in);
    qint16 magic = 0;
    qint32 order = 0, words = 0;
    in >> magic >> order >> words;
    // The word list is read only to move past it. The stream has no marks to jump to, so each part
    // must be consumed in the order it was written.
    for (int i = 0; i < words; ++i) {
        qint32 id = 0;
        QString word;
        in >> id >> word;
    }

    // The character index.
    qint32 charLevels = 0, letters = 0;
    quint32 m = 0;
    in >> charLevels >> letters >> m;
    QMap<QChar, qint32> letterIds;
    for (quint32 i = 0; i < m; ++i) {
        // Letters are stored as 16-bit code units, each followed by its id. That id is the
        // position of the letter's postings read next.
        quint16 u = 0;
        qint32 id = 0;
        in >> u >> id;
        letterIds.insert(QChar(u), id);
    }
    PlainLevel letterPostings;
    readPlainPostings(in, letters, letterPostings);
    ASSERT_EQ(helper.charIndex.levelCount(), charLevels);
    EXPECT_EQ(helper.charIndex.unigrams.counts, letterPostings.counts);
    for (auto it = letterIds.constBegin(); it != letterIds.constEnd(); ++it)
        EXPECT_EQ(helper.charIndex.find({it.key()}), letterPostings.postings.at(it.value()));
    long charRuns = 0;
    for (int l = 1; l < charLevels; ++l) {
        PlainLevel level;
        // A character level starts with two numbers: how many runs have counts and postings, and
        // how many keys follow.
        qint32 runs = 0;
        in >> runs >> m;
        readPlainKeys(in, m, level);
        readPlainPostings(in, runs, level);
        const NGramIndex& lean = *helper.charIndex.levels.at(l);
        ASSERT_EQ(lean.keys.size(), level.keys.size()) << l;
        EXPECT_EQ(lean.counts.toVector(), level.counts) << l;
        EXPECT_TRUE(lean.postings.isInPlace() && lean.counts.isInPlace()) << l;
        for (auto it = level.keys.constBegin(); it != level.keys.constEnd(); ++it, ++charRuns) {
            ASSERT_EQ(lean.keys.value(it.key().first, it.key().second), it.value());
            ASSERT_EQ(lean.postingsOf(it.value()), level.postings.at(it.value()));
            // A second id moved up by 100000 belongs to no run of the sample, so the lookup must
            // hand back the default, -1, and not a neighbouring key's value.
            EXPECT_EQ(lean.keys.value(it.key().first, it.key().second + 100000, -1), -1);
        }
    }
    // Shows that the loops above really compared something; an empty index would otherwise pass.
    EXPECT_GT(charRuns, 1000);

    // The word model.
    qint32 wordLevels = 0;
    in >> wordLevels;
    EXPECT_EQ(helper.wordModel.unigrams.counts, readPlainInts(in));
    qint32 n = 0;
    in >> n;
    // The dictionary leads from a word to its id, and the token list after it from an id to its
    // word. Both are stored, so both are read and compared.
    QMap<QString, qint32> dictionary;
    for (int i = 0; i < n; ++i) {
        QString token;
        qint32 id = 0;
        in >> token >> id;
        dictionary.insert(token, id);
    }
    EXPECT_EQ(helper.wordModel.unigrams.dictionary, dictionary);
    in >> n;
    QVector<QString> tokens(n);
    for (QString& t : tokens)
        in >> t;
    EXPECT_EQ(helper.wordModel.unigrams.tokens, tokens);
    ASSERT_EQ(helper.wordModel.levels.size(), wordLevels);
    long wordRuns = 0, followed = 0;
    for (int l = 1; l < wordLevels; ++l) {
        PlainLevel level;
        // Word levels are laid out differently from character levels: the counts come first, then
        // the keys, and there are no postings.
        level.counts = readPlainInts(in);
        qint32 k = 0;
        in >> k;
        readPlainKeys(in, quint32(k), level);
        const NGramIndex2& lean = *helper.wordModel.levels.at(l);
        ASSERT_EQ(lean.keys.size(), level.keys.size()) << l;
        EXPECT_EQ(lean.counts.toVector(), level.counts) << l;
        EXPECT_TRUE(lean.counts.isInPlace()) << l;
        for (auto it = level.keys.constBegin(); it != level.keys.constEnd(); ++it, ++wordRuns) {
            const qint32 a = it.key().first;
            ASSERT_EQ(lean.keys.value(a, it.key().second), it.value());
            // Keys with the same first id lie next to each other, so the followers are checked
            // once, at the first key of each group. The loop header still counts the skipped keys
            // in `wordRuns`.
            if (it != level.keys.constBegin() && std::prev(it).key().first == a)
                continue;
            QList<int> expected;
            // Collects what successors should return: the second ids in rising order, cut off at
            // maxNextWords.
            for (auto s = it;
                 s != level.keys.constEnd() && s.key().first == a && expected.size() < FTSHelper::maxNextWords; ++s)
                expected.append(s.key().second);
            ASSERT_EQ(lean.keys.successors(a, FTSHelper::maxNextWords), expected) << l << " " << a;
            // Counts the runs with more than one follower. The check after the loops needs more
            // than ten of them, so that order and grouping are really tested.
            followed += expected.size() > 1;
        }
    }
    EXPECT_GT(wordRuns, 1000);
    EXPECT_GT(followed, 10);
    // An Ok status means no read went past the end, and atEnd that nothing was left over. Together
    // they show that the layout read here accounts for the whole file.
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
}

// The start-up's form: a file built before is loaded by a background job,
// suggestions coming once it is done; one that can be neither loaded nor built
// is reported through loadFailed.
class JobHost : public Host {
public:
    using Host::Host;
    void addBackgroundTask(const QString& name, const QFuture<bool>& future) override
    {
        names << name;
        futures << future;
    }
    QStringList names;
    QList<QFuture<bool>> futures;
};

TEST(FTSHelper, AnExistingFileIsLoadedByABackgroundJob)
{
    JobHost host(corpus);
    {
        FTSHelper first(QStringLiteral("fth"), nullptr, &host);
        ASSERT_TRUE(first.initializeInBackground()); // no file yet: the job builds it
        ASSERT_EQ(host.futures.size(), 1);
        EXPECT_TRUE(host.futures.first().result());
        EXPECT_TRUE(first.isReady());
        EXPECT_EQ(first.getSuggestions(true, words("صل"), 0, false), QStringList{"صلى"});
        // Cleared so that the checks below count only the jobs started after the file exists.
        host.names.clear();
        host.futures.clear();
    }
    FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
    QStringList failures;
    // Connected before the job starts, or an early failure would be missed. Without a context
    // object the lambda runs on the thread that emits the signal, so the list is read only after
    // result().
    QObject::connect(&helper, &FTSHelper::loadFailed, [&](const QString& why) { failures << why; });
    host.useDatabase = false; // a sound file needs no build
    ASSERT_TRUE(helper.initializeInBackground());
    ASSERT_EQ(host.names, QStringList{"FTSHelper::load"});
    ASSERT_TRUE(host.futures.first().result());
    EXPECT_TRUE(helper.isReady());
    EXPECT_EQ(helper.getSuggestions(true, words("صل"), 0, false), QStringList{"صلى"});
    EXPECT_TRUE(failures.isEmpty());

    // Damaged, and no database to build it from: the job reports it.
    QFile f(host.indexFile());
    // ReadWrite keeps the contents. The seek back to 0 then makes the write replace the same bytes
    // instead of adding a second copy at the end.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Changes one byte in the middle and leaves length and header alone, so neither a size check
    // nor the magic number can reveal the damage.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x21);
    ASSERT_TRUE(f.seek(0));
    f.write(bytes);
    f.close();
    FTSHelper damaged(QStringLiteral("fth"), nullptr, &host);
    QStringList damageFailures;
    QObject::connect(&damaged, &FTSHelper::loadFailed, [&](const QString& why) { damageFailures << why; });
    // Starting succeeds although the load will fail: the return value tells that the job was
    // started, not how it ends.
    ASSERT_TRUE(damaged.initializeInBackground());
    ASSERT_EQ(host.futures.size(), 2);
    EXPECT_FALSE(host.futures.last().result());
    EXPECT_EQ(damageFailures.size(), 1);
    EXPECT_TRUE(damageFailures.value(0).contains(host.indexFile())) << qPrintable(damageFailures.value(0));
    EXPECT_TRUE(damaged.getSuggestions(true, words("صل"), 0, false).isEmpty());
}

TEST(FTSHelper, ABuildStoppedAtTheQuitLeavesNothingAndTheNextStartBuildsIt)
{
    QStringList many;
    for (int i = 0; i < 1200; ++i)
        many << QStringLiteral("قال رسول الله نص رقم %1").arg(i);
    JobHost host(many);
    // Taken after the host has made its database, so the comparison at the end shows only what the
    // stopped build left behind. Hidden files are listed to catch temporary ones.
    const QStringList before = QDir(host.dataPath()).entryList(QDir::Files | QDir::Hidden);
    {
        FTSHelper helper(QStringLiteral("fth"), nullptr, &host);
        QStringList failures;
        QObject::connect(&helper, &FTSHelper::loadFailed, [&](const QString& why) { failures << why; });
        // The quit comes while the texts are counted: at the first batch, on the job's thread.
        QObject::connect(
            &helper, &FTSHelper::progress, &helper, [&helper](qint32, qint32) { helper.stopBuilding(); },
            Qt::DirectConnection);
        ASSERT_TRUE(helper.initializeInBackground());
        ASSERT_EQ(host.futures.size(), 1);
        // A stopped build gives false like a failed one; the silence of loadFailed is what tells
        // the two apart.
        EXPECT_FALSE(host.futures.first().result());
        EXPECT_TRUE(failures.isEmpty()) << "a stop is no failure to tell the reader";
    }
    EXPECT_EQ(QDir(host.dataPath()).entryList(QDir::Files | QDir::Hidden), before)
        << "neither the file, its sums nor a temporary file";

    FTSHelper next(QStringLiteral("fth"), nullptr, &host);
    // The stop belonged to the helper that is gone. This one finds no file and counts all the
    // texts from the start.
    ASSERT_TRUE(next.initializeInBackground());
    ASSERT_EQ(host.futures.size(), 2);
    EXPECT_TRUE(host.futures.last().result());
    EXPECT_TRUE(QFile::exists(host.indexFile()));
    // In all 1200 texts "قال رسول" is followed by the same word, so there is exactly one
    // suggestion.
    EXPECT_EQ(next.getSuggestions(false, words("قال رسول"), 1, false), QStringList{"قال رسول الله"});
}
