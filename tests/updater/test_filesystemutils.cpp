/*
 * Runs the copy, remove and prune operations of FileSystemUtils on throw-away trees and compares
 * the paths, contents, modes and log text they leave. The fixture supplies a source folder named
 * S, a destination, a captured log and a progress object; a test fills the source, calls the
 * operation and lists the result with tree(). A ProgressLog has to be connected before the
 * operation starts. Its callback runs inside a report, so a test can cancel at an exact point
 * without a second thread.
 */
#include "updatertestutil.h"

#include "storage/archive/operationprogress.h"
#include "updater/fs/filesystemutils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Records what an operation reports, and lets a test act on a report.
struct ProgressLog {
    // The lambdas keep this object's address and are never disconnected, so a ProgressLog must not
    // be moved and must outlive the last operation on that progress object.
    explicit ProgressLog(OperationProgress* progress)
    {
        QObject::connect(progress, &OperationProgress::progressCaptionChange,
                         [this](const QString& text) { captions << text; });
        QObject::connect(progress, &OperationProgress::progressUpdate, [this](qint32 value, const QString& text) {
            updates << qMakePair(value, text);
            // Files the text under the latest caption. Before the first caption the index is -1,
            // and value() then gives an empty string as the key.
            QStringList& texts = phases[captions.value(captions.size() - 1)];
            // One file reports several values, so its text is kept once. The closing report has an
            // empty text and is skipped here, though updates still holds it.
            if (!text.isEmpty() && !texts.contains(text))
                texts << text;
            // Called while the operation is still inside its report, so a cancel made here is
            // there at its next check.
            if (onUpdate)
                onUpdate(value, text);
        });
    }
    // The values reported for one text, in order.
    QList<int> valuesFor(const QString& text) const
    {
        QList<int> values;
        for (const auto& u : updates)
            if (u.second == text)
                values << u.first;
        return values;
    }
    QStringList captions;
    QList<QPair<int, QString>> updates;
    QMap<QString, QStringList> phases; // the texts reported under each caption, once each
    std::function<void(int, const QString&)> onUpdate;
};

// Every path under root, relative, folders ending in "/".
QStringList tree(const QString& root)
{
    QStringList paths;
    // System makes the listing include broken links as well. Links to folders are listed but not
    // entered, as FollowSymlinks is not given.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QString rel = base.relativeFilePath(it.filePath());
        paths << (it.fileInfo().isDir() ? rel + "/" : rel);
    }
    // The iterator's order depends on the file system. Sorting is by character code, so
    // "S/backup.txt" comes before "S/backup2/" ('.' is below '2').
    paths.sort();
    return paths;
}

class FileSystemUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy lands in the destination under the source's own name, here "S". With "app" as its
        // parent, a copy of out/S into app comes back onto this folder.
        source = dir.filePath("app/S");
        destination = dir.filePath("out");
        ASSERT_TRUE(QDir().mkpath(source));
        ASSERT_TRUE(QDir().mkpath(destination));
        log.reset(new LogCapture(dir.filePath("ZVNU.log")));
        progress = new OperationProgress;
    }
    void TearDown() override
    {
        // Deleted here, after the test's local ProgressLog is gone and while the captured log
        // still exists.
        delete progress;
        QDir::setCurrent(QDir::tempPath()); // the copy moves into its source
    }
    // Makes missing parent folders as well, as the nested paths below rely on. A failed ASSERT in
    // here leaves only this helper, not the test that called it.
    void put(const QString& rel, const QByteArray& bytes = "x") { ASSERT_TRUE(writeBytes(source + "/" + rel, bytes)); }
    bool copy(const QStringList& exclusions = {})
    {
        return FileSystemUtils::copyDirectory(destination, source, exclusions, progress);
    }

    QTemporaryDir dir;
    QString source;
    QString destination;
    std::unique_ptr<LogCapture> log;
    OperationProgress* progress = nullptr;
};

} // namespace

TEST_F(FileSystemUtilsTest, CopiesTheTreeUnderItsOwnNameWithoutExclusions)
{
    put("a.txt", "alpha");
    put("backup/old/x.bin");
    put("backup2/y");
    put("backup.txt");
    put("sub/name.ext");
    put("sub/inner/z", "zeta");
    put(".hidden");
    ASSERT_TRUE(QDir().mkpath(source + "/emptydir"));

    // "backup" drops that folder with all it holds but keeps backup2 and backup.txt, so an
    // exclusion is a whole path and not a prefix. The hidden file is missing from the result too,
    // though nobody excluded it, while the empty folder is copied.
    ASSERT_TRUE(copy({"backup", "sub/name.ext"}));
    EXPECT_EQ(tree(destination), (QStringList{"S/", "S/a.txt", "S/backup.txt", "S/backup2/", "S/backup2/y",
                                              "S/emptydir/", "S/sub/", "S/sub/inner/", "S/sub/inner/z"}));
    EXPECT_EQ(readBytes(destination + "/S/sub/inner/z"), QByteArray("zeta"));
    EXPECT_EQ(readBytes(destination + "/S/a.txt"), QByteArray("alpha"));
    EXPECT_TRUE(log->text().isEmpty());
}

TEST_F(FileSystemUtilsTest, ExclusionsMatchOnlyTheExactRelativePath)
{
    put("backup/x");
    put("sub/name.ext");
    // Near misses, one per pass: a slash at the end or the start, the source's own name in front,
    // other letter case, a backslash, and a bare file name without its folder.
    const QStringList noMatch[] = {
        {"backup/"}, {"S/backup"}, {"Backup"}, {"BACKUP"}, {"/backup"}, {"sub\\name.ext"}, {"name.ext"}, {"sub/"},
    };
    for (const QStringList& exclusions : noMatch) {
        SCOPED_TRACE(exclusions.join(",").toStdString());
        // Emptied for each pass, or files from the previous copy would satisfy the checks below.
        ASSERT_TRUE(FileSystemUtils::removeDir(destination));
        ASSERT_TRUE(QDir().mkpath(destination));
        ASSERT_TRUE(copy(exclusions));
        EXPECT_TRUE(QFile::exists(destination + "/S/backup/x"));
        EXPECT_TRUE(QFile::exists(destination + "/S/sub/name.ext"));
    }
}

TEST_F(FileSystemUtilsTest, ReportsPhasesAndListsFoldersBeforeTheirFiles)
{
    // Mixed letter case on purpose: the expected order ignores case, so "alpha" sorts before
    // "Beta".
    put("b.txt");
    put("A.txt");
    put("alpha/one");
    put("Beta/two");
    put("Beta/deep/three");
    ProgressLog seen(progress);

    ASSERT_TRUE(copy());
    EXPECT_EQ(seen.captions, (QStringList{"التحضير", "إنشاء المجلدات", "نسخ الملفات"}));
    // Sub-folders come off a stack: the last in name order first.
    EXPECT_EQ(seen.phases["إنشاء المجلدات"], (QStringList{"S/", "S/Beta/", "S/Beta/deep/", "S/alpha/"}));
    // Files follow the order in which the folders were made, and go by name within each folder.
    EXPECT_EQ(seen.phases["نسخ الملفات"],
              (QStringList{"S/A.txt", "S/b.txt", "S/Beta/two", "S/Beta/deep/three", "S/alpha/one"}));
    EXPECT_EQ(seen.valuesFor("S/alpha/"), QList<int>{100});
    // There are four folders, so the first one reports 1 of 4 = 25 and "S/alpha/", the fourth,
    // 100.
    EXPECT_EQ(seen.valuesFor("S/"), QList<int>{25});
    ASSERT_FALSE(seen.updates.isEmpty());
    EXPECT_EQ(seen.updates.last(), qMakePair(100, QString()));
}

TEST_F(FileSystemUtilsTest, EmptyAndMissingSourcesGiveAnEmptyFolder)
{
    ProgressLog seen(progress);
    ASSERT_TRUE(copy());
    EXPECT_EQ(tree(destination), QStringList{"S/"});
    // All three phases are announced even when there is nothing to copy.
    EXPECT_EQ(seen.captions.size(), 3);
    EXPECT_EQ(seen.updates.last(), qMakePair(100, QString()));

    // A source that does not exist is no error: the call succeeds and leaves an empty folder of
    // that name. The "S/" from the first copy stays.
    ASSERT_TRUE(FileSystemUtils::copyDirectory(destination, dir.filePath("app/Missing"), {}, progress));
    EXPECT_EQ(tree(destination), (QStringList{"Missing/", "S/"}));
}

TEST_F(FileSystemUtilsTest, ReplacesSharedFilesKeepsOthersAndPermissions)
{
    put("tool", "new program");
    // Mode 0750. The execute bit matters most, as a copied program without it could not be
    // started.
    ASSERT_TRUE(QFile::setPermissions(source + "/tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser
                                                            | QFile::ReadGroup | QFile::ExeGroup));
    put("data.txt", "fresh");
    // The old content is longer than "fresh", so a write that did not cut the file would leave a
    // tail.
    ASSERT_TRUE(writeBytes(destination + "/S/data.txt", "stale and read-only"));
    // Without write permission an ordinary user cannot open the old file for writing, yet the copy
    // has to replace it.
    ASSERT_TRUE(QFile::setPermissions(destination + "/S/data.txt", QFile::ReadOwner | QFile::ReadUser));
    ASSERT_TRUE(writeBytes(destination + "/S/mine.txt", "kept"));
    put("empty", QByteArray());
    ProgressLog seen(progress);

    ASSERT_TRUE(copy());
    EXPECT_EQ(readBytes(destination + "/S/data.txt"), QByteArray("fresh"));
    EXPECT_EQ(readBytes(destination + "/S/mine.txt"), QByteArray("kept"));
    EXPECT_EQ(QFile::permissions(destination + "/S/tool"), QFile::permissions(source + "/tool"));
    EXPECT_TRUE(QFileInfo(destination + "/S/tool").isExecutable());
    EXPECT_TRUE(QFileInfo::exists(destination + "/S/empty"));
    EXPECT_EQ(QFileInfo(destination + "/S/empty").size(), 0);
    // With no data there is no block to report after, so only the opening 0 appears; a file of one
    // block gives 0 and then 100.
    EXPECT_EQ(seen.valuesFor("S/empty"), QList<int>{0});
    EXPECT_EQ(seen.valuesFor("S/tool"), (QList<int>{0, 100}));
}

TEST_F(FileSystemUtilsTest, CancelBetweenFilesStopsQuietly)
{
    put("a-empty", QByteArray()); // reports only its 0, with no block to test the flags after
    put("b-second");
    ProgressLog seen(progress);
    // The cancel comes during the report for the first file by name, so the next chance to notice
    // it is before "b-second".
    seen.onUpdate = [this](int, const QString& text) {
        if (text == "S/a-empty")
            progress->requestCancel();
    };
    EXPECT_FALSE(copy());
    EXPECT_TRUE(QFileInfo::exists(destination + "/S/a-empty"));
    EXPECT_FALSE(QFileInfo::exists(destination + "/S/b-second"));
    // Stopping between files returns false but logs nothing; the next test shows that stopping
    // inside a file does log.
    EXPECT_TRUE(log->text().isEmpty());
}

TEST_F(FileSystemUtilsTest, CancelInsideAFileDeletesItAndLogs)
{
    // 12305 bytes, not a whole number of 4096-byte blocks. The cancel waits for a value above 0,
    // so the target already holds data when it has to be deleted.
    put("big", QByteArray(3 * 4096 + 17, 'q'));
    ProgressLog seen(progress);
    seen.onUpdate = [this](int value, const QString& text) {
        if (text == "S/big" && value > 0)
            progress->requestCancel();
    };
    EXPECT_FALSE(copy());
    EXPECT_FALSE(QFileInfo::exists(destination + "/S/big"));
    EXPECT_EQ(seen.valuesFor("S/big").size(), 2); // 0, then the first block
    EXPECT_TRUE(log->text().contains("[FileSystemUtils::copyDirectory] failed to copy file from " + source
                                     + "/big to: " + destination + "/S/big"))
        << log->text().toStdString();
}

TEST_F(FileSystemUtilsTest, CancelIsIgnoredWhileDisabled)
{
    // 5000 bytes and a second file give a cancel the chance to take effect both inside a file and
    // between two files.
    put("a", QByteArray(5000, 'a'));
    put("b");
    progress->disableCancel();
    // The flag is set directly, so the test does not depend on what requestCancel() does while
    // cancelling is disabled.
    progress->cancelRequested = true;
    EXPECT_TRUE(copy());
    EXPECT_TRUE(QFileInfo::exists(destination + "/S/b"));
}

TEST_F(FileSystemUtilsTest, FolderThatCannotBeMadeIsLogged)
{
    put("sub/file");
    // A file stands where the destination folder should be.
    const QString blocked = dir.filePath("blocker");
    ASSERT_TRUE(writeBytes(blocked, "not a folder"));
    // No folder can be made below a plain file, whatever the user's rights, so this fails for root
    // as well, which a read-only folder would not.
    EXPECT_FALSE(FileSystemUtils::copyDirectory(blocked + "/inside", source, {}, progress));
    EXPECT_TRUE(
        log->text().contains("[FileSystemUtils::copyDirectory] failed to make directory: " + blocked + "/inside/S/"))
        << log->text().toStdString();
}

TEST_F(FileSystemUtilsTest, CopyFileFailsWhenTargetCannotBeOpened)
{
    put("f", "data");
    // The target's missing folders are not created by copyFile(); the caller has to make them
    // first.
    EXPECT_FALSE(FileSystemUtils::copyFile("f", source + "/f", dir.filePath("no/such/folder/f"), progress));
    EXPECT_FALSE(FileSystemUtils::copyFile("f", source + "/absent", dir.filePath("g"), progress));
    // A source that cannot be read must not leave an empty target behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("g")));
    // The progress object is optional: with nullptr the copy works without reports.
    ASSERT_TRUE(FileSystemUtils::copyFile("f", source + "/f", dir.filePath("g"), nullptr));
    EXPECT_EQ(readBytes(dir.filePath("g")), QByteArray("data"));
}

TEST_F(FileSystemUtilsTest, RemoveDirDeletesReadOnlyTrees)
{
    put("a/b/c.txt");
    put("a/read-only");
    // A file without write permission must not stop the removal of its folder.
    ASSERT_TRUE(QFile::setPermissions(source + "/a/read-only", QFile::ReadOwner));
    EXPECT_TRUE(FileSystemUtils::removeDir(source));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_TRUE(log->text().isEmpty());
}

TEST_F(FileSystemUtilsTest, RemoveDirFailuresNameTheFolder)
{
    const QString missing = dir.filePath("nothing");
    // A folder that is already missing counts as a failure and is logged, not as a job already
    // done.
    EXPECT_FALSE(FileSystemUtils::removeDir(missing));
    EXPECT_TRUE(log->text().contains("[FileSystemUtils::removeDir] failed to remove directory " + missing));

    // Hidden entries are not listed, so their folder cannot go.
    put("inner/.secret");
    put("inner/plain");
    EXPECT_FALSE(FileSystemUtils::removeDir(source));
    EXPECT_TRUE(QFileInfo::exists(source + "/inner/.secret"));
    // What could be deleted is gone although the call failed: nothing is put back.
    EXPECT_FALSE(QFileInfo::exists(source + "/inner/plain"));
    // The log names the inner folder, where the removal got stuck, and not only the one passed in.
    EXPECT_TRUE(log->text().contains("[FileSystemUtils::removeDir] failed to remove directory " + source + "/inner"));
}

TEST_F(FileSystemUtilsTest, RemoveDirTakesLinksNotWhatTheyPointTo)
{
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(writeBytes(outside + "/precious", "keep"));
    put("real");
    // Entering this link as if it were a folder would delete "precious", which lies outside the
    // source.
    ASSERT_TRUE(QFile::link(outside, source + "/linked-folder"));
    ASSERT_TRUE(QFile::link(outside + "/precious", source + "/linked-file"));
    EXPECT_TRUE(FileSystemUtils::removeDir(source));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(readBytes(outside + "/precious"), QByteArray("keep"));
}

// Links come over as links, so a copy back onto a folder that holds a link
// to elsewhere never writes through it; folders keep their modes.
TEST_F(FileSystemUtilsTest, LinksAreCopiedAsLinksAndFoldersKeepTheirModes)
{
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(writeBytes(outside + "/precious", "keep"));
    put("bin/run.sh", "run");
    // A relative target. The copied link must therefore lead to the copy's own bin/run.sh, as
    // checked below, and not back into the source.
    ASSERT_TRUE(QFile::link("bin/run.sh", source + "/current"));
    ASSERT_TRUE(QFile::link(outside, source + "/elsewhere"));
    // The target never existed, so the link can only be copied as a link: there is nothing behind
    // it to read.
    ASSERT_TRUE(QFile::link(source + "/gone", source + "/dangling"));
    // Mode 0700, tighter than a new folder normally gets, so finding it on the copy shows it was
    // set and not a default.
    const QFile::Permissions privateMode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    ASSERT_TRUE(QFile::setPermissions(source + "/bin", privateMode));

    ASSERT_TRUE(copy());
    const QString copied = destination + "/S";
    EXPECT_TRUE(QFileInfo(copied + "/current").isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(copied + "/current"), QFileInfo(copied + "/bin/run.sh").absoluteFilePath());
    EXPECT_TRUE(QFileInfo(copied + "/elsewhere").isSymLink());
    EXPECT_TRUE(QFileInfo(copied + "/dangling").isSymLink());
    EXPECT_EQ(QFileInfo(copied + "/bin").permissions(), privateMode);

    // A real folder copied over a link to elsewhere: the link goes, and
    // nothing lands where it pointed.
    ASSERT_TRUE(QFile::remove(copied + "/elsewhere"));
    // Makes "elsewhere" a real folder in the copy, while in the source it is still a link to
    // outside.
    ASSERT_TRUE(writeBytes(copied + "/elsewhere/x", "x"));
    // The way back: out/S is copied into app and so onto the original source. Following the old
    // link would put x into the outside folder.
    ASSERT_TRUE(FileSystemUtils::copyDirectory(dir.filePath("app"), copied, {}, progress));
    EXPECT_EQ(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"precious"});
    EXPECT_FALSE(QFileInfo(source + "/elsewhere").isSymLink());
    EXPECT_EQ(readBytes(source + "/elsewhere/x"), QByteArray("x"));
}

TEST_F(FileSystemUtilsTest, PruneTakesWhatTheReferenceLacksOrHoldsAsAnotherKind)
{
    const QString reference = dir.filePath("ref");
    ASSERT_TRUE(writeBytes(reference + "/same.txt", "r"));
    ASSERT_TRUE(writeBytes(reference + "/sub/kept.txt", "r"));
    // A file in the reference but a folder in the source; "was-folder" is the opposite case.
    ASSERT_TRUE(writeBytes(reference + "/was-file", "r"));
    ASSERT_TRUE(QDir().mkpath(reference + "/was-folder"));
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(writeBytes(outside + "/precious", "keep"));

    put("same.txt");
    put("sub/kept.txt");
    put("sub/added.txt");
    put("added-folder/deep/x.txt");
    put("was-file/now-a-folder.txt");
    put("was-folder");
    put("backup/snap/x"); // excluded: left alone
    put(".hidden");       // hidden: never backed up, so never pruned
    ASSERT_TRUE(QFile::link(outside, source + "/added-link"));

    // Pruning only deletes. Both entries of the wrong kind go, and neither appears in the expected
    // list, as bringing back the reference's version is left to a copy. The added link goes
    // without its target being touched.
    ASSERT_TRUE(FileSystemUtils::pruneDirectory(source, reference, {"backup"}));
    EXPECT_EQ(tree(source),
              (QStringList{".hidden", "backup/", "backup/snap/", "backup/snap/x", "same.txt", "sub/", "sub/kept.txt"}));
    EXPECT_EQ(readBytes(outside + "/precious"), QByteArray("keep"));
    // A missing reference must fail: treated as an empty one, it would have everything in the
    // source pruned.
    EXPECT_FALSE(FileSystemUtils::pruneDirectory(source, dir.filePath("missing"), {}));
}
