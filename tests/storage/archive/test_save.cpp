// Saving: content round trips, freed space is reused, and a save that fails or is
// cancelled leaves the archive on disk exactly as it was.
#include "archivetestutil.h"
#include "storage/archive/archivefile.h"
#include "storage/archive/archivemanifest.h"
#include "storage/archive/archivetree.h"
#include "storage/archive/operationprogress.h"
#include "storage/archive/rxzip.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace archivetest;

namespace {

class SaveTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QString source(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path("src/" + name)).absolutePath());
        writeFile(path("src/" + name), bytes);
        return path("src/" + name);
    }
    QString archive() const { return path("t.rxz"); }

    // Gapless chunks to the end of the file, the one manifest last.
    void expectWellFormed()
    {
        bool ok = false;
        const QList<Chunk> chunks = walkChunks(archive(), &ok);
        ASSERT_TRUE(ok);
        ASSERT_FALSE(chunks.isEmpty());
        EXPECT_EQ(chunks.last().type, 1);
        int manifests = 0;
        for (const Chunk& c : chunks)
            manifests += c.type == 1;
        EXPECT_EQ(manifests, 1);
    }
    qint64 firstChunkOf(RXZip& zip, const QString& p)
    {
        return static_cast<ArchiveFile*>(rxzip::findPath(zip, p).get())->firstChunk();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SaveTest, ContentOfEverySizeRoundTrips)
{
    const int sizes[] = {0, 1, 40959, 40960, 40961, 100000};
    QMap<QString, QByteArray> expected;
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    for (int size : sizes) {
        for (int kind = 0; kind < 2; ++kind) {
            const QString name = QStringLiteral("%1-%2").arg(size).arg(kind ? "text" : "random");
            const QByteArray bytes = kind ? textLike(size, size) : pseudoRandom(size, size);
            expected[name] = bytes;
            ASSERT_FALSE(zip.addFile(source(name, bytes), zip.getFolder("d")).isNull());
        }
    }
    ASSERT_TRUE(zip.save());
    zip.close();
    expectWellFormed();

    ASSERT_TRUE(zip.open(archive()));
    EXPECT_EQ(zip.entryCount(), 1 + expected.size());
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        bool ok = false;
        EXPECT_EQ(rxzip::readFile(zip, "d/" + it.key(), &ok), it.value()) << qPrintable(it.key());
        EXPECT_TRUE(ok) << qPrintable(it.key());
    }
    EXPECT_EQ(firstChunkOf(zip, "d/0-text"), -1) << "an empty file has no chunk";
}

TEST_F(SaveTest, FilesAreStoredInTheOrderTheyWereAdded)
{
    // Same additions, same file: the generated data files are reproducible.
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        names << QStringLiteral("f%1").arg(11 - i);
        zip.addFile(source(names.last(), textLike(3000, i)));
    }
    ASSERT_TRUE(zip.save());
    qint64 last = 0;
    for (const QString& name : names) {
        const qint64 at = firstChunkOf(zip, name);
        EXPECT_GT(at, last) << qPrintable(name);
        last = at;
    }
}

TEST_F(SaveTest, SaveWithNothingPendingLeavesTheSameFile)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    zip.addFile(source("x", textLike(70000, 1)));
    ASSERT_TRUE(zip.save());
    const QByteArray before = readFile(archive());
    ASSERT_TRUE(zip.save());
    EXPECT_EQ(readFile(archive()), before);
    ASSERT_TRUE(zip.open(archive(), RXZip::ReadWrite));
    ASSERT_TRUE(zip.save());
    EXPECT_EQ(readFile(archive()), before) << "the manifest goes back where it was";
    expectWellFormed();
}

TEST_F(SaveTest, RemovalBeforeTheManifestMovesItBackAndCutsTheFile)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    zip.addFile(source("a", pseudoRandom(90000, 1)));
    ASSERT_TRUE(zip.save());
    const qint64 firstManifest = zip.manifestOffset();
    zip.addFile(source("b", pseudoRandom(60000, 2)));
    ASSERT_TRUE(zip.save());
    const qint64 sizeWithB = QFileInfo(archive()).size();
    ASSERT_GT(firstChunkOf(zip, "b"), firstManifest);

    zip.removeFile(zip.find("b"));
    ASSERT_TRUE(zip.save());
    // b's chunks, the hole of the first manifest and the old manifest form one run
    // ending at the new manifest, which moves back to the run's start.
    EXPECT_EQ(zip.manifestOffset(), firstManifest);
    EXPECT_LT(QFileInfo(archive()).size(), sizeWithB - 60000);
    expectWellFormed();
    EXPECT_EQ(zip.entryCount(), 2);

    RXZip reader;
    ASSERT_TRUE(reader.open(archive()));
    EXPECT_EQ(rxzip::readFile(reader, "a"), pseudoRandom(90000, 1));
    EXPECT_TRUE(reader.find("b").isNull());
}

TEST_F(SaveTest, SpaceOfARemovedFileIsReused)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    for (const char* name : {"a", "b", "c"}) {
        zip.addFile(source(name, pseudoRandom(100000, name[0])));
        ASSERT_TRUE(zip.save());
    }
    const qint64 bAt = firstChunkOf(zip, "b");
    const qint64 cAt = firstChunkOf(zip, "c");
    zip.removeFile(zip.find("b"));
    ASSERT_TRUE(zip.save());
    const qint64 sizeAfterRemoval = QFileInfo(archive()).size();

    // Reopened, the free space comes from the chunk walk.
    ASSERT_TRUE(zip.open(archive(), RXZip::ReadWrite));
    EXPECT_FALSE(zip.freeChunkMaps()->byPos.isEmpty());
    zip.addFile(source("d", pseudoRandom(70000, 'd')));
    ASSERT_TRUE(zip.save());
    const qint64 dAt = firstChunkOf(zip, "d");
    EXPECT_GE(dAt, bAt - 200);
    EXPECT_LT(dAt, cAt) << "d went into b's old space";
    EXPECT_LT(QFileInfo(archive()).size(), sizeAfterRemoval + 1000);
    expectWellFormed();

    RXZip reader;
    ASSERT_TRUE(reader.open(archive()));
    for (const char* name : {"a", "c"})
        EXPECT_EQ(rxzip::readFile(reader, name), pseudoRandom(100000, name[0])) << name;
    EXPECT_EQ(rxzip::readFile(reader, "d"), pseudoRandom(70000, 'd'));
    EXPECT_EQ(reader.entryCount(), 1 + 3);
}

TEST_F(SaveTest, FailedStoreLeavesTheArchiveAsItWas)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    zip.addFile(source("a", textLike(50000, 1)));
    ASSERT_TRUE(zip.save());
    zip.addFile(source("b", pseudoRandom(90000, 2)));
    ASSERT_TRUE(zip.save());
    zip.addFile(source("d", textLike(60000, 4)));
    ASSERT_TRUE(zip.save());
    zip.removeFile(zip.find("b"));
    ASSERT_TRUE(zip.save()); // free space between a and d for the next save to write into
    ASSERT_GE(zip.freeChunkMaps()->byPos.size(), 2);
    const QByteArray before = liveBytes(archive());

    zip.removeFile(zip.find("a"));
    const QByteArray c = pseudoRandom(200000, 3);
    zip.addFile(source("c", c));
    // The source shrinks after it was added: some chunks are written, then the store fails.
    writeFile(path("src/c"), c.left(100000));
    EXPECT_FALSE(zip.save());
    EXPECT_EQ(liveBytes(archive()), before) << "same chunks, same live content";
    EXPECT_EQ(zip.pendingAdditionCount(), 1);
    EXPECT_EQ(zip.pendingDeletionCount(), 1);

    RXZip reader;
    ASSERT_TRUE(reader.open(archive()));
    EXPECT_EQ(rxzip::readFile(reader, "a"), textLike(50000, 1));

    // The same archive saves cleanly once the source is whole again.
    writeFile(path("src/c"), c);
    ASSERT_TRUE(zip.save());
    expectWellFormed();
    ASSERT_TRUE(reader.open(archive()));
    EXPECT_TRUE(reader.find("a").isNull());
    EXPECT_EQ(rxzip::readFile(reader, "c"), c);
    EXPECT_EQ(rxzip::readFile(reader, "d"), textLike(60000, 4));
    EXPECT_EQ(reader.entryCount(), 3);
}

TEST_F(SaveTest, CancelHalfWayLeavesTheArchiveAsItWas)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    zip.addFile(source("old", "old content"));
    ASSERT_TRUE(zip.save());
    const QByteArray before = readFile(archive());
    for (int i = 0; i < 4; ++i)
        zip.addFile(source(QString::number(i), pseudoRandom(50000, i)));

    OperationProgress progress;
    ProgressLog log(&progress);
    QObject::connect(&progress, &OperationProgress::progressUpdate, [&](qint32 percent, const QString&) {
        if (percent == 50)
            progress.requestCancel();
    });
    // The cancel is seen after the next stored file.
    EXPECT_FALSE(zip.save(&progress));
    EXPECT_EQ(readFile(archive()), before);
    EXPECT_EQ(log.events.last(), "progress 50 إجراء الإضافة..");
    EXPECT_EQ(zip.pendingAdditionCount(), 4);

    ASSERT_TRUE(zip.save());
    RXZip reader;
    ASSERT_TRUE(reader.open(archive()));
    EXPECT_EQ(reader.files().size(), 5);
    EXPECT_EQ(rxzip::readFile(reader, "3"), pseudoRandom(50000, 3));
}

TEST_F(SaveTest, ProgressReportsInOrder)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    zip.addFile(source("gone", "g"));
    ASSERT_TRUE(zip.save());
    zip.removeFile(zip.find("gone"));
    zip.addFile(source("x", "x"));
    zip.addFile(source("y", "y"));

    OperationProgress progress;
    ProgressLog log(&progress);
    ASSERT_TRUE(zip.save(&progress));
    EXPECT_EQ(log.events,
              (QStringList{"progress 0 ", "caption حفظ:", "progress 0 إجراء الحذف..", "progress 0 إجراء الإضافة..",
                           "progress 50 إجراء الإضافة..", "progress 100 إجراء الإضافة..", "progress 100 "}));
}

TEST_F(SaveTest, ManifestTooLargeFailsTheSave)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    zip.addFile(source("x", "x"));
    ASSERT_TRUE(zip.save());
    const QByteArray before = readFile(archive());
    for (int i = 0; i < 3000; ++i)
        zip.getFolder(QStringLiteral("a-rather-long-folder-name-%1").arg(i));
    EXPECT_FALSE(zip.save());
    EXPECT_TRUE(zip.errorString().contains(QLatin1String("65535")));
    EXPECT_EQ(readFile(archive()), before);
}

TEST_F(SaveTest, TreesAtTheManifestLimit)
{
    // Files of one byte with names of one length: each entry adds about the same to
    // the manifest, so the largest tree that fits sits within one entry of the limit.
    const QString src = path("big");
    QDir().mkpath(src);
    auto fill = [&](int n) {
        QDir(src).removeRecursively();
        QDir().mkpath(src);
        for (int i = 0; i < n; ++i)
            writeFile(QStringLiteral("%1/file-%2.txt").arg(src).arg(i, 5, 10, QLatin1Char('0')),
                      QByteArray(1, char('a' + i % 26)));
    };
    auto fits = [&](int n, QString* error) {
        fill(n);
        QFile::remove(archive());
        return rxzip::createFromDir(archive(), src, error);
    };
    int lo = 100, hi = 4000; // lo fits, hi does not
    QString error;
    ASSERT_TRUE(fits(lo, &error)) << qPrintable(error);
    ASSERT_FALSE(fits(hi, &error));
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (fits(mid, &error) ? lo : hi) = mid;
    }

    // Just past the limit: refused with the limit and the size named, nothing left behind.
    ASSERT_FALSE(fits(hi, &error));
    EXPECT_TRUE(error.contains(QLatin1String("65535"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QRegularExpression(QStringLiteral("takes 6[5-9][0-9]{3} bytes")))) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(archive()));

    // Just within: every file comes back, and the manifest is near the limit.
    ASSERT_TRUE(fits(lo, &error)) << qPrintable(error);
    RXZip zip;
    ASSERT_TRUE(zip.open(archive()));
    const int bytes = archiveManifestBytes(zip.rootFolder());
    EXPECT_LE(bytes, 65535);
    EXPECT_GT(bytes, 65535 - 100);
    const QString out = path("out");
    ASSERT_TRUE(zip.extractAll(out));
    const QStringList names = QDir(src).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), lo);
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names)
        ASSERT_EQ(readFile(out + "/" + name), readFile(src + "/" + name)) << qPrintable(name);
}

TEST_F(SaveTest, FreedChunkLinkingPastTheCutStillOpens)
{
    // x's first chunk reuses a hole near the start, its second lands at the tail.
    // Removing x frees the first chunk in place and cuts the file before the second.
    RXZip zip;
    ASSERT_TRUE(zip.create(archive(), false));
    zip.addFile(source("a", pseudoRandom(40960, 1)));
    zip.addFile(source("b", pseudoRandom(30000, 2)));
    ASSERT_TRUE(zip.save());
    zip.removeFile(zip.find("a"));
    ASSERT_TRUE(zip.save());
    zip.addFile(source("x", pseudoRandom(2 * 40960, 3)));
    ASSERT_TRUE(zip.save());
    const qint64 xAt = firstChunkOf(zip, "x");
    ASSERT_EQ(xAt, 6) << "x's first chunk went into a's hole";

    zip.removeFile(zip.find("x"));
    ASSERT_TRUE(zip.save());
    expectWellFormed();

    RXZip reader;
    ASSERT_TRUE(reader.open(archive()));
    EXPECT_EQ(rxzip::readFile(reader, "b"), pseudoRandom(30000, 2));
    EXPECT_TRUE(reader.find("x").isNull());

    // A free chunk's link means nothing, so a stale one past the end is no damage.
    bool ok = false;
    const QList<Chunk> chunks = walkChunks(archive(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(chunks.first().type, 0);
    EXPECT_EQ(chunks.first().next, -1) << "a freed chunk drops its link";
}
