// Extraction: trees land inside their target folder, damaged content fails.
#include "archivetestutil.h"
#include "storage/archive/archivefile.h"
#include "storage/archive/archivefolder.h"
#include "storage/archive/archivetree.h"
#include "storage/archive/operationprogress.h"
#include "storage/archive/rxzip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <functional>

#include <gtest/gtest.h>

using namespace archivetest;

namespace {

// The leading "desc " is what ProgressLog puts before an added description; the rest must match
// the message exactly, line break included.
const QString kFailed = "desc فشلت عملية استخراج الملف.\r\n";

// Each test gets its own fixture and so its own scratch folder, which is removed with it. Nothing
// carries over from one test to the next.
class ExtractTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QString source(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path("src/" + name)).absolutePath());
        writeFile(path("src/" + name), bytes);
        return path("src/" + name);
    }
    // An archive whose root holds one stored entry over the given chunks.
    bool openRaw(RXZip& zip, const QList<RawChunk>& chunks, const QString& name, qint64 size, qint64 first)
    {
        // The entry always names stream 2, so chunks of type 2 belong to it and others do not.
        // Size and first chunk are written as given, which lets a test contradict the chunks.
        const QString manifest = QStringLiteral("<RXZip><folder name=\"root\"><file name=\"%1\" streamID=\"2\" "
                                                "fileSize=\"%2\" firstChunk=\"%3\"/></folder></RXZip>")
                                     .arg(name.toHtmlEscaped())
                                     .arg(size)
                                     .arg(first);
        // The manifest goes behind the given chunks, so the first of them always starts at offset
        // 6, right after the file header.
        QList<RawChunk> all = chunks;
        all.append(manifestChunk(manifest));
        writeFile(path("raw.rxz"), rawArchive(all));
        return zip.open(path("raw.rxz"));
    }
    // An archive whose root holds a folder and a file of the given names.
    bool openNamed(RXZip& zip, const QString& folder, const QString& file)
    {
        // Both files are empty and have no chunks, so the outcome depends on the names alone. The
        // names are filled in by a single arg call, so text in the first cannot be taken for a
        // placeholder.
        const QString manifest = QStringLiteral("<RXZip><folder name=\"root\"><folder name=\"%1\">"
                                                "<file name=\"inner\" streamID=\"3\" fileSize=\"0\" firstChunk=\"-1\"/>"
                                                "</folder><file name=\"%2\" streamID=\"2\" fileSize=\"0\" "
                                                "firstChunk=\"-1\"/></folder></RXZip>")
                                     .arg(folder.toHtmlEscaped(), file.toHtmlEscaped());
        writeFile(path("named.rxz"), rawArchive({manifestChunk(manifest)}));
        return zip.open(path("named.rxz"));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ExtractTest, WholeTreeRoundTripsIntoTheTargetFolder)
{
    // The set covers Arabic names, nested folders, blanks, an empty file, and two files larger
    // than one 40960-byte block.
    const QMap<QString, QByteArray> files{
        {"صحيح البخاري/كتاب الإيمان/باب ١.txt", textLike(90000, 1)},
        {"صحيح البخاري/index.xml", "<index/>"},
        {"data/z-code.2002", pseudoRandom(41000, 2)},
        {"top level.bin", pseudoRandom(10, 3)},
        {"empty", QByteArray()},
    };
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        source(it.key(), it.value());
    QDir().mkpath(path("src/no files here"));
    QString error;
    ASSERT_TRUE(rxzip::createFromDir(path("t.rxz"), path("src"), &error)) << qPrintable(error);

    RXZip zip;
    ASSERT_TRUE(zip.open(path("t.rxz")));
    // No trailing slash: the entries still go into the folder, not beside it.
    ASSERT_TRUE(zip.extractAll(path("out")));
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString target = path("out/" + it.key());
        EXPECT_EQ(readFile(target), it.value()) << qPrintable(it.key());
        // Qt also reports separate bits for the current user. Masking with owner, group and others
        // leaves those out; the expected value is 0644 in Unix terms.
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
        const QFile::Permissions perms = QFile(target).permissions();
        EXPECT_EQ(perms & (owner | others), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)
            << "not world-writable: " << qPrintable(it.key());
    }
    EXPECT_TRUE(QFileInfo(path("out/no files here")).isDir());
    // This is the name that would result from gluing target and entry together without a
    // separator.
    EXPECT_FALSE(QFileInfo::exists(path("outtop level.bin")));
}

TEST_F(ExtractTest, EntryNamesThatLeaveTheFolderAreRefused)
{
    for (const QString& bad : {QString(".."), QString("."), QString("a/b"), QString("a\\b"), QString("../escape")}) {
        // Each bad name is tried once as a folder and once as a file, while the other entry keeps
        // an ordinary name, so a refusal can only come from the bad one.
        for (bool asFolder : {true, false}) {
            RXZip zip;
            ASSERT_TRUE(openNamed(zip, asFolder ? bad : "ok", asFolder ? "fine" : bad)) << qPrintable(bad);
            QDir(path("out")).removeRecursively();
            // The target lies one level below out, so an entry that climbed up would land in out,
            // still within the scratch folder. A folder named ".." would leave out/inner and a
            // file named "../escape" would leave out/escape.
            EXPECT_FALSE(zip.extractAll(path("out/inside"))) << qPrintable(bad) << (asFolder ? " folder" : " file");
            EXPECT_FALSE(QFileInfo::exists(path("out/inner"))) << qPrintable(bad);
            EXPECT_FALSE(QFileInfo::exists(path("out/escape"))) << qPrintable(bad);
        }
    }
    // XML cannot carry a null character, so this name is checked directly and not through a
    // manifest.
    EXPECT_FALSE(rxzip::isSafeEntryName(QString("x") + QChar(0) + "y"));

    // Dots inside ordinary names are fine.
    for (const QString& good :
         {QString("z-code.2002"), QString("index.xml"), QString("..hidden"), QString(".cfg"), QString("a..b")}) {
        RXZip zip;
        ASSERT_TRUE(openNamed(zip, good, "file")) << qPrintable(good);
        QDir(path("out")).removeRecursively();
        EXPECT_TRUE(zip.extractAll(path("out"))) << qPrintable(good);
        EXPECT_TRUE(QFileInfo(path("out/" + good + "/inner")).isFile()) << qPrintable(good);
        // The same object opens the rewritten archive again, this time with the good name on the
        // file instead of the folder.
        ASSERT_TRUE(openNamed(zip, "folder", good)) << qPrintable(good);
        QDir(path("out")).removeRecursively();
        EXPECT_TRUE(zip.extractAll(path("out"))) << qPrintable(good);
        EXPECT_TRUE(QFileInfo(path("out/" + good)).isFile()) << qPrintable(good);
    }
}

TEST_F(ExtractTest, LinksInTheTargetFolderAreNotFollowed)
{
    QDir().mkpath(path("outside"));
    QDir().mkpath(path("out"));
    writeFile(path("outside/victim"), "keep");
    // One link points to a folder and the other to a file, since an entry could meet either on its
    // way out.
    ASSERT_TRUE(QFile::link(path("outside"), path("out/linked")));
    ASSERT_TRUE(QFile::link(path("outside/victim"), path("out/victim")));

    RXZip zip;
    // The archive's folder has the name of the link, so following it would create inner in the
    // outside folder.
    ASSERT_TRUE(openNamed(zip, "linked", "x"));
    EXPECT_FALSE(zip.extractAll(path("out")));
    EXPECT_FALSE(QFileInfo::exists(path("outside/inner")));

    // The entry is empty, so writing through the link would leave the outside file without its
    // "keep".
    ASSERT_TRUE(openNamed(zip, "d", "victim"));
    EXPECT_FALSE(zip.extractAll(path("out")));
    EXPECT_EQ(readFile(path("outside/victim")), QByteArray("keep"));
}

TEST_F(ExtractTest, CancelRequestedBeforehandExtractsNothing)
{
    RXZip zip;
    ASSERT_TRUE(openNamed(zip, "d", "x"));
    OperationProgress progress;
    progress.requestCancel();
    // A cancelled extraction still returns true, so the result alone does not tell a caller that
    // anything was written. Not even the target folder is made.
    EXPECT_TRUE(zip.extractAll(path("out"), &progress));
    EXPECT_FALSE(QFileInfo::exists(path("out")));
}

TEST_F(ExtractTest, FolderGoesIntoTheDirectoryWhateverItsEnding)
{
    RXZip zip;
    ASSERT_TRUE(openNamed(zip, "a", "x"));
    const Ref<IArchiveFolder> a = zip.folders()[0];
    // A slash, a backslash and no ending at all must give the same place: the folder's own name is
    // added below the directory, as in out/a/inner.
    for (const QString& ending : {QString("/"), QString("\\"), QString()}) {
        QDir(path("out")).removeRecursively();
        QDir().mkpath(path("out"));
        EXPECT_TRUE(a->extract(path("out") + ending, QPointer<OperationProgress>())) << qPrintable(ending);
        EXPECT_TRUE(QFileInfo(path("out/a/inner")).isFile()) << qPrintable(ending);
    }
}

TEST_F(ExtractTest, DamagedStoredContentFails)
{
    const QByteArray hello = qCompress(QByteArray("hello"));
    QByteArray corrupt = hello;
    // The compressed bytes begin with a 4-byte size and a 2-byte zlib header, so index 8 lies in
    // the packed data and both of these stay intact.
    corrupt[8] = char(corrupt[8] ^ 0x55);
    QByteArray bomb = hello;
    // The size prefix now promises a billion bytes although the packed data holds five.
    qToBigEndian<quint32>(1000000000u, bomb.data());
    // The second chunk starts after the file header, the first chunk's header and its data: 17
    // compressed bytes, for example, would put it at 33.
    const qint64 second = 6 + 10 + hello.size();

    // The size and first offset go into the manifest. Only 6 is the start of a chunk; 2 lies in
    // the file header, 9 in the middle of the first chunk and 100000 past the end. The looping
    // chunk links back to itself, and its size of 1000000 keeps the size from ending the chain
    // early.
    struct Case {
        const char* what;
        QList<RawChunk> chunks;
        qint64 size;
        qint64 first;
        bool ok;
    } cases[] = {
        {"whole", {RawChunk{2, hello}}, 5, 6, true},
        {"two linked chunks", {RawChunk{2, hello, qint32(second)}, RawChunk{2, hello}}, 10, 6, true},
        {"no chunks, empty", {}, 0, -1, true},
        {"no chunks but a size", {}, 4, -1, false},
        {"data does not uncompress", {RawChunk{2, corrupt}}, 5, 6, false},
        {"size prefix too large", {RawChunk{2, bomb}}, 5, 6, false},
        {"chain ends short of the size", {RawChunk{2, hello}}, 10, 6, false},
        {"more content than the size", {RawChunk{2, hello, qint32(second)}, RawChunk{2, hello}}, 7, 6, false},
        {"link to another stream", {RawChunk{2, hello, qint32(second)}, RawChunk{3, hello}}, 10, 6, false},
        {"chain loops", {RawChunk{2, hello, 6}}, 1000000, 6, false},
        {"first chunk inside data", {RawChunk{2, hello}}, 5, 9, false},
        {"first chunk past the end", {RawChunk{2, hello}}, 5, 100000, false},
        {"first chunk in the header", {RawChunk{2, hello}}, 5, 2, false},
    };
    for (const Case& c : cases) {
        RXZip zip;
        // Opening must succeed even for the damaged cases, because the faults are in the content
        // and are only met on extraction.
        ASSERT_TRUE(openRaw(zip, c.chunks, "x", c.size, c.first)) << c.what;
        OperationProgress progress;
        ProgressLog log(&progress);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_EQ(zip.find("x")->extract(&buffer, &progress), c.ok) << c.what;
        if (c.ok) {
            // The expected content is cut from two copies of the word: size 5 gives one, 10 gives
            // both and 0 gives nothing.
            EXPECT_EQ(out, QByteArray("hellohello").left(int(c.size))) << c.what;
            EXPECT_EQ(log.events.last(), "progress 100 root/x") << c.what;
        } else {
            EXPECT_TRUE(log.events.contains(kFailed)) << c.what;
            // Two good chunks make at most 10 bytes, so a loop has to be noticed at once and not
            // after filling the claimed million.
            EXPECT_LE(out.size(), 10) << c.what << ": stops at the first bad chunk";
        }
        // On disk as well: a failed extraction is reported, never a short file as
        // success, and removes what it wrote, the folder it made included.
        EXPECT_EQ(zip.extractAll(path("out")), c.ok) << c.what;
        // Neither the folder named after the case nor the one below it exists yet, so a failure
        // has to remove both again.
        const QString fresh = path("fresh/") + QString::fromUtf8(c.what) + "/deeper";
        EXPECT_EQ(zip.extractAll(fresh), c.ok) << c.what;
        EXPECT_EQ(QFileInfo::exists(fresh + "/x"), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_FALSE(QFileInfo::exists(path("fresh/") + QString::fromUtf8(c.what))) << c.what;
        }
    }
}

TEST_F(ExtractTest, ProgressPerChunkOrPerBlock)
{
    RXZip zip;
    ASSERT_TRUE(zip.create(path("t.rxz"), false));
    Ref<IArchiveFile> x = zip.addFile(source("x", textLike(100000, 5)));
    {
        // Not saved yet: copied from its source in blocks, by the share of its size.
        OperationProgress progress;
        ProgressLog log(&progress);
        ASSERT_TRUE(x->extract(path("copy"), &progress));
        // Blocks of 40960 bytes out of 100000 give 40 percent after the first, 81 after the second
        // and 100 at the end. The path begins with a bare slash here, while after reopening it
        // begins with root.
        EXPECT_EQ(log.events, (QStringList{"caption استخراج:", "progress 0 /x", "progress 0 /x", "progress 40 /x",
                                           "progress 81 /x", "progress 100 /x"}));
        EXPECT_EQ(readFile(path("copy")), textLike(100000, 5));
    }
    ASSERT_TRUE(zip.save());
    ASSERT_TRUE(zip.open(path("t.rxz")));
    OperationProgress progress;
    ProgressLog log(&progress);
    ASSERT_TRUE(zip.find("x")->extract(path("stored"), &progress));
    // Stored content reports by chunk and not by bytes: 100000 bytes make three chunks, so the
    // steps are 33, 66 and 100.
    EXPECT_EQ(log.events, (QStringList{"caption استخراج:", "progress 0 root/x", "progress 33 root/x",
                                       "progress 66 root/x", "progress 100 root/x"}));
    EXPECT_EQ(readFile(path("stored")), textLike(100000, 5));
}

TEST_F(ExtractTest, TargetsThatCannotBeWrittenFail)
{
    RXZip zip;
    ASSERT_TRUE(openRaw(zip, {RawChunk{2, qCompress(QByteArray("hello"))}}, "x", 5, 6));
    QDir().mkpath(path("out/x")); // a folder where the file should go
    EXPECT_FALSE(zip.extractAll(path("out")));

    // The entry is fetched before the archive is closed, to show that a reference still held
    // afterwards fails cleanly on extraction.
    Ref<IArchiveFile> x = zip.find("x");
    zip.close();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(x->extract(&buffer, QPointer<OperationProgress>())) << "the archive is closed";
    EXPECT_FALSE(zip.extractAll(path("out2")));

    // A tree kept after its archive object is gone fails instead of reading freed memory.
    Ref<IArchiveFolder> root;
    {
        // The inner scope destroys the archive object while root keeps its folder tree alive.
        RXZip gone;
        ASSERT_TRUE(gone.open(path("raw.rxz")));
        root = gone.rootFolder();
    }
    buffer.seek(0);
    EXPECT_FALSE(root->find("x")->extract(&buffer, QPointer<OperationProgress>()));
}

TEST_F(ExtractTest, ManyFilesInParallelMatchOneByOne)
{
    // Enough files to fill the worker window several times, of sizes around the
    // block size: reports and contents are those of extracting one by one.
    const int sizes[] = {0, 1, 777, 40960, 40961, 123457};
    QDir().mkpath(path("src/tree/a/b"));
    // The remainder by 6 picks the size and the remainder by 3 the folder, so each folder gets two
    // of the sizes: i = 4 goes to tree/a with 40961 bytes. Odd files compress well and even ones
    // do not.
    for (int i = 0; i < 240; ++i) {
        const QString folder = i % 3 == 0 ? "tree" : i % 3 == 1 ? "tree/a" : "tree/a/b";
        // Padding the number to three digits makes the order by name the same as the order by
        // number.
        source(QStringLiteral("%1/f%2").arg(folder).arg(i, 3, 10, QLatin1Char('0')),
               i % 2 ? textLike(sizes[i % 6], quint32(i)) : pseudoRandom(sizes[i % 6], quint32(i)));
    }
    ASSERT_TRUE(rxzip::createFromDir(path("t.rxz"), path("src")));

    RXZip zip;
    ASSERT_TRUE(zip.open(path("t.rxz")));
    OperationProgress parallel;
    ProgressLog parallelLog(&parallel);
    ASSERT_TRUE(zip.extractAll(path("out"), &parallel));

    // The same entries one at a time, in the order extraction visits them.
    OperationProgress single;
    ProgressLog singleLog(&single);
    // Subfolders come before a folder's own files, because the event lists are compared in order.
    // It is a std::function so that it can call itself.
    std::function<void(const Ref<IArchiveFolder>&, const QString&)> walk = [&](const Ref<IArchiveFolder>& f,
                                                                               const QString& dir) {
        const Array<Ref<IArchiveFolder>> subs = f->subFolders();
        for (int i = 0; i < subs.size(); ++i)
            walk(subs[i], dir + "/" + subs[i]->name());
        const Array<Ref<IArchiveFile>> files = f->files();
        for (int i = 0; i < files.size(); ++i) {
            QDir().mkpath(dir);
            // A fatal check inside the lambda leaves only the current call; the test itself goes
            // on.
            ASSERT_TRUE(files[i]->extract(dir + "/" + files[i]->name(), &single));
        }
    };
    walk(zip.rootFolder(), path("one"));
    // Files may finish in any order across workers, yet their reports must come out in exactly the
    // sequence of single extraction.
    EXPECT_EQ(parallelLog.events, singleLog.events);
    // More than two events per file proves that the equal lists above were not simply both empty.
    EXPECT_GT(parallelLog.events.size(), 240 * 2);

    for (const auto& entry : rxzip::listFiles(zip.rootFolder()))
        ASSERT_EQ(readFile(path("out/") + entry.first), readFile(path("src/") + entry.first))
            << qPrintable(entry.first);
}
