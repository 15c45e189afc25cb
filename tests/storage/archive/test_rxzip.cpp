// Opening, creating and closing archives; damaged files fail to open.
#include "archivetestutil.h"
#include "storage/archive/archivefile.h"
#include "storage/archive/archivetree.h"
#include "storage/archive/rxzip.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace archivetest;

namespace {

class RXZipTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Returns the full path so that the call can be passed straight to addFile. Sources lie beside
    // the archives in one directory, so a source must not take the name of an archive in use.
    QString source(const QString& name, const QByteArray& bytes)
    {
        writeFile(path(name), bytes);
        return path(name);
    }
    // googletest builds a new fixture for each test, so each starts with an empty directory,
    // deleted again with the fixture.
    QTemporaryDir dir;
};

// The one file has size 0 and first chunk -1, which is how an empty file is recorded. The manifest
// is therefore complete without a content chunk for x, and a test can put whatever other chunks it
// needs around it.
QString oneFileManifest(int streamId)
{
    return QStringLiteral("<RXZip><folder name=\"root\"><file name=\"x\" streamID=\"%1\" fileSize=\"0\" "
                          "firstChunk=\"-1\"/></folder></RXZip>")
        .arg(streamId);
}

} // namespace

TEST_F(RXZipTest, CreatedFileHasOnlyTheHeaderAndDoesNotOpenUntilSaved)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(path("new.rxz"), false));
    EXPECT_TRUE(zip.isOpen());
    EXPECT_EQ(zip.nextStreamId(), 2);
    EXPECT_EQ(zip.entryCount(), 1);
    EXPECT_FALSE(zip.create(path("new.rxz"), false)) << "an existing file is kept without overwrite";
    ASSERT_TRUE(zip.create(path("new.rxz"), true));
    zip.close();
    EXPECT_FALSE(zip.isOpen());
    // Six bytes: the magic face, then a 32-bit big-endian counter of 1. The first chunk of a saved
    // archive starts right after them, at offset 6.
    EXPECT_EQ(readFile(path("new.rxz")), QByteArray::fromHex("face00000001"));
    EXPECT_EQ(QFile(path("new.rxz")).permissions() & (QFile::WriteGroup | QFile::WriteOther), 0);

    RXZip again;
    EXPECT_FALSE(again.open(path("new.rxz"))) << "no manifest yet";
    EXPECT_FALSE(again.isOpen());
    EXPECT_FALSE(again.open(path("missing.rxz")));
}

TEST_F(RXZipTest, PathsBeforeAndAfterReopening)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(path("t.rxz"), false));
    const Ref<IArchiveFolder> a = zip.getFolder("a");
    EXPECT_EQ(zip.getFolder("a").get(), a.get()) << "an existing folder is returned, not duplicated";
    Ref<IArchiveFile> x = zip.addFile(source("x", "content"), a);
    ASSERT_FALSE(x.isNull());
    // The created root adds no name to the path, but the root read back from a manifest is an
    // ordinary folder called root, so the same file is /a/x here and root/a/x after reopening.
    EXPECT_EQ(x->path(), "/a/x");
    QDir().mkpath(path("other"));
    // The two sources are different files on disk. The clash is between the names inside the
    // archive folder, where both would be x.
    EXPECT_TRUE(zip.addFile(source("other/x", "other"), a).isNull()) << "same name in one folder";
    ASSERT_TRUE(zip.addFile(source("y", "why")).get());
    ASSERT_TRUE(zip.save());
    zip.close();
    EXPECT_FALSE(zip.rootFolder().isNull()) << "the tree outlives close";

    ASSERT_TRUE(zip.open(path("t.rxz")));
    // The count is one more than the number of files, and folder a adds nothing to it: x and y
    // give 3.
    EXPECT_EQ(zip.entryCount(), 3);
    ASSERT_EQ(zip.folders().size(), 1);
    EXPECT_EQ(zip.folders()[0]->files()[0]->path(), "root/a/x");
    EXPECT_EQ(zip.find("y")->size(), 3);
    EXPECT_TRUE(zip.find("x").isNull()) << "find looks at the root's own files";
    EXPECT_EQ(rxzip::readFile(zip, "a/x"), QByteArray("content"));
}

TEST_F(RXZipTest, NextStreamIdFollowsTheLargestInTheFile)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(path("t.rxz"), false));
    for (int i = 0; i < 6; ++i) // ids 2..7
        ASSERT_FALSE(zip.addFile(source(QString::number(i), "data")).isNull());
    ASSERT_TRUE(zip.save());
    ASSERT_TRUE(zip.open(path("t.rxz"), RXZip::ReadWrite));
    EXPECT_EQ(zip.nextStreamId(), 8);
    Ref<IArchiveFile> added = zip.addFile(source("new", "n"));
    EXPECT_EQ(static_cast<ArchiveFile*>(added.get())->streamID(), 8);

    writeFile(path("empty.rxz"), rawArchive({manifestChunk("<RXZip><folder name=\"root\"/></RXZip>")}));
    ASSERT_TRUE(zip.open(path("empty.rxz")));
    // An archive with nothing but a manifest continues at 3 when opened, while a newly created one
    // starts at 2.
    EXPECT_EQ(zip.nextStreamId(), 3);
}

TEST_F(RXZipTest, StreamIdsThatWouldWrapAreRefused)
{
    // A chunk of the last id: the next id would be 0, which means free space.
    writeFile(path("full.rxz"), rawArchive({RawChunk{65535, "zz"}, manifestChunk(oneFileManifest(2))}));
    RXZip zip;
    ASSERT_TRUE(zip.open(path("full.rxz"), RXZip::ReadWrite));
    EXPECT_TRUE(zip.addFile(source("f", "f")).isNull());

    // One id is left: the first addition takes 65534 + 1 = 65535, and the second would need 65536,
    // which is 0 in 16 bits.
    writeFile(path("last.rxz"), rawArchive({RawChunk{65534, "zz"}, manifestChunk(oneFileManifest(2))}));
    ASSERT_TRUE(zip.open(path("last.rxz"), RXZip::ReadWrite));
    EXPECT_FALSE(zip.addFile(source("f", "f")).isNull()) << "65535 is still a stream id";
    EXPECT_TRUE(zip.addFile(source("g", "g")).isNull());
}

TEST_F(RXZipTest, LaterOfTwoManifestsIsUsed)
{
    const QString first = "<RXZip><folder name=\"root\"><folder name=\"old\"/></folder></RXZip>";
    const QString second = "<RXZip><folder name=\"root\"><folder name=\"new\"/></folder></RXZip>";
    writeFile(path("two.rxz"),
              rawArchive({manifestChunk(first), RawChunk{0, QByteArray(20, 0)}, manifestChunk(second)}));
    RXZip zip;
    ASSERT_TRUE(zip.open(path("two.rxz")));
    ASSERT_EQ(zip.folders().size(), 1);
    EXPECT_EQ(zip.folders()[0]->name(), "new");
    // The free chunk lies behind the first manifest: 6 bytes of file header, 10 of chunk header,
    // then the manifest's data. The search must return the start of that chunk's header, not of
    // its 20 data bytes.
    EXPECT_EQ(zip.freeChunkMaps()->findFreeChunk(20), 6 + 10 + manifestData(first).size());
}

TEST_F(RXZipTest, DamagedFilesDoNotOpen)
{
    const RawChunk manifest = manifestChunk(oneFileManifest(2));
    // Most rows pair one damaged chunk with a good manifest, so the damage alone has to make open
    // fail. The third value of a RawChunk is its link and the fourth replaces the real length, so
    // the row with 4000 claims that much for 3 bytes. A link of 3 points inside the 6-byte file
    // header, and 5 trailing bytes are half of a 10-byte chunk header.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"wrong magic", rawArchive({manifest}, 1, 0xCAFE)},
        {"negative counter", rawArchive({manifest}, -1)},
        {"no manifest", rawArchive({RawChunk{2, "abc"}})},
        {"length past the end", rawArchive({RawChunk{2, "abc", -1, 4000}, manifest})},
        {"negative length", rawArchive({RawChunk{2, "abc", -1, -20}, manifest})},
        {"link past the end", rawArchive({RawChunk{2, "abc", 100000}, manifest})},
        {"link into the file header", rawArchive({RawChunk{2, "abc", 3}, manifest})},
        {"trailing half header", rawArchive({manifest}) + QByteArray(5, 0)},
        {"manifest not XML", rawArchive({manifestChunk("<RXZip><folder")})},
        {"too short for a header", QByteArray::fromHex("face00")},
    };
    for (const Case& c : cases) {
        writeFile(path("bad.rxz"), c.bytes);
        RXZip zip;
        EXPECT_FALSE(zip.open(path("bad.rxz"))) << c.what;
        EXPECT_FALSE(zip.isOpen()) << c.what;
        // A failed open must not leave a partly read tree behind.
        EXPECT_EQ(zip.files().size(), 0) << c.what;
    }
}

TEST_F(RXZipTest, EveryCutOfASavedArchiveFailsToOpen)
{
    {
        RXZip zip;
        ASSERT_TRUE(zip.create(path("t.rxz"), false));
        // Random bytes hardly compress, so this content fills several chunks and many cuts fall
        // inside it or between its chunks.
        zip.addFile(source("big", pseudoRandom(90000, 3)), zip.getFolder("d"));
        zip.addFile(source("small", "s"));
        ASSERT_TRUE(zip.save());
    }
    const QByteArray whole = readFile(path("t.rxz"));
    RXZip zip;
    writeFile(path("cut.rxz"), whole);
    // The uncut copy has to open first, or the failures below would prove nothing about the cuts.
    ASSERT_TRUE(zip.open(path("cut.rxz")));
    // Whole chunks or not, no proper prefix holds the manifest.
    for (int len = 0; len < whole.size(); len += (len < 200 || len > whole.size() - 200) ? 1 : 997) {
        writeFile(path("cut.rxz"), whole.left(len));
        EXPECT_FALSE(zip.open(path("cut.rxz"))) << "cut at " << len;
    }
}

TEST_F(RXZipTest, ReadersOpenReadOnlyAndCannotSave)
{
    {
        RXZip zip;
        ASSERT_TRUE(zip.create(path("t.rxz"), false));
        zip.addFile(source("x", "x"));
        ASSERT_TRUE(zip.save());
    }
    const QByteArray before = readFile(path("t.rxz"));
    // Only the owner's read permission is left, so the open below succeeds only if it does not ask
    // for write access.
    QFile::setPermissions(path("t.rxz"), QFile::ReadOwner | QFile::ReadUser);
    RXZip zip;
    ASSERT_TRUE(zip.open(path("t.rxz"))) << "a file without write access still opens for reading";
    EXPECT_FALSE(zip.isWritable());
    // The result is not checked, because what counts is that save refuses and the bytes on disk
    // stay the same.
    zip.addFile(source("y", "y"));
    EXPECT_FALSE(zip.save());
    EXPECT_EQ(rxzip::readFile(zip, "x"), QByteArray("x"));
    EXPECT_EQ(readFile(path("t.rxz")), before);
    QFile probe(path("t.rxz"));
    if (!probe.open(QIODevice::ReadWrite)) { // running as root writes anyway
        EXPECT_FALSE(zip.open(path("t.rxz"), RXZip::ReadWrite)) << "no write access";
    }
}

TEST_F(RXZipTest, RemovingPendingAndMissingEntries)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(path("t.rxz"), false));
    Ref<IArchiveFile> x = zip.addFile(source("x", "x"));
    EXPECT_EQ(zip.pendingAdditionCount(), 1);
    zip.removeFile(x);
    EXPECT_EQ(zip.pendingAdditionCount(), 0) << "never stored: the addition is dropped";
    EXPECT_EQ(zip.pendingDeletionCount(), 0);
    // x still holds the entry, but the entry has left its folder. A second removal must not queue
    // a deletion for something that was never stored.
    zip.removeFile(x); // no longer in a folder
    EXPECT_EQ(zip.pendingDeletionCount(), 0);
    EXPECT_TRUE(zip.find("x").isNull());
    ASSERT_TRUE(zip.save());
    EXPECT_EQ(zip.entryCount(), 1);
    EXPECT_FALSE(zip.addFile(source("x", "again")).isNull()) << "the name is free again";

    // An entry of another archive's tree is not this archive's to remove.
    RXZip other;
    ASSERT_TRUE(other.create(path("other.rxz"), false));
    Ref<IArchiveFile> foreign = other.addFile(source("f", "f"));
    // Entries are told apart by the tree they belong to, so passing one to the wrong archive
    // changes neither archive.
    zip.removeFile(foreign);
    EXPECT_EQ(zip.pendingDeletionCount(), 0);
    EXPECT_FALSE(other.find("f").isNull());
}

TEST(RXZipDeath, AddingAMissingSourceStopsTheProgram)
{
    QTemporaryDir dir;
    RXZip zip;
    ASSERT_TRUE(zip.create(dir.filePath("t.rxz"), false));
    // EXPECT_DEATH runs the statement in a child process and matches the text against its error
    // output, so the test program itself carries on.
    EXPECT_DEATH(zip.addFile(dir.filePath("nope")), "ArchiveFile::create file doesn't exist.");
}

TEST_F(RXZipTest, RemovedFolderLeavesTheTree)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(path("t.rxz"), false));
    const Ref<IArchiveFolder> a = zip.getFolder("a");
    // x sits two levels down, in a/b, so removing a has to take a nested folder and its file
    // along. Only keep may be left for the reader.
    zip.addFile(source("x", "x"), zip.getFolder("b", a));
    zip.getFolder("keep");
    ASSERT_TRUE(zip.save());
    zip.removeFolder(a);
    zip.removeFolder(zip.rootFolder()); // the root has no parent: nothing happens
    ASSERT_TRUE(zip.save());

    RXZip reader;
    ASSERT_TRUE(reader.open(path("t.rxz")));
    ASSERT_EQ(reader.folders().size(), 1);
    EXPECT_EQ(reader.folders()[0]->name(), "keep");
}

TEST_F(RXZipTest, FreeingARemovedFileStopsAtAChunkOfAnotherFile)
{
    // x's damaged chain runs into y's chunk; removing x must not free y's content.
    const QByteArray data = qCompress(QByteArray("hello"));
    // Start of the second chunk: x's chunk begins at 6 and takes 10 bytes of header plus its data.
    // The manifest gives this offset as y's first chunk, and x's chunk links to it.
    const qint32 yAt = 6 + 10 + data.size();
    const QString manifest =
        QStringLiteral("<RXZip><folder name=\"root\"><file name=\"x\" streamID=\"2\" fileSize=\"10\" firstChunk=\"6\"/>"
                       "<file name=\"y\" streamID=\"3\" fileSize=\"5\" firstChunk=\"%1\"/></folder></RXZip>")
            .arg(yAt);
    writeFile(path("t.rxz"), rawArchive({RawChunk{2, data, yAt}, RawChunk{3, data}, manifestChunk(manifest)}));
    RXZip zip;
    ASSERT_TRUE(zip.open(path("t.rxz"), RXZip::ReadWrite));
    // Freeing follows x's chain from 6 to yAt, where the chunk carries stream id 3 instead of 2.
    // The walk has to compare ids and stop there, so 6 becomes free and yAt does not.
    zip.removeFile(zip.find("x"));
    ASSERT_TRUE(zip.save());
    EXPECT_TRUE(zip.freeChunkMaps()->byPos.contains(6));
    EXPECT_FALSE(zip.freeChunkMaps()->byPos.contains(yAt));

    RXZip reader;
    ASSERT_TRUE(reader.open(path("t.rxz")));
    // Reading y back through a second archive object shows that its content survived on disk, not
    // just in the free-space maps.
    EXPECT_EQ(rxzip::readFile(reader, "y"), QByteArray("hello"));
}
