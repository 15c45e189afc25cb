// A derived file replaced in one step: the old file stays until a whole new
// one takes its place, and nothing is left beside it either way.
#include "core/replacefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(ReplaceFile, ReplacesOnlyOnCommitAndLeavesNothingBeside)
{
    // The two flags choose the calls made after writing, with cancel before commit. The old
    // content must survive unless there was a commit without a cancel.
    struct Case {
        const char* what;
        bool commit;
        bool cancel;
        QByteArray expected;
    };
    const Case cases[] = {
        {"committed", true, false, "NEW content"},
        {"cancelled, then committed", true, true, "old content"},
        {"dropped without commit", false, false, "old content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString target = dir.filePath("2.bin");
        {
            // The block closes the old file before its replacement starts.
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        {
            // The inner block ends the object's life before the folder is checked, which matters
            // for the row that never commits.
            ReplaceFile file(target);
            ASSERT_TRUE(file.open());
            ASSERT_EQ(file.write("new "), 4);
            // Going back to the start overwrites "new " with "NEW ", and writing goes on at offset
            // 4, so the result is "NEW content".
            ASSERT_TRUE(file.seek(0));
            ASSERT_EQ(file.write("NEW "), 4);
            ASSERT_TRUE(file.seek(4));
            ASSERT_EQ(file.write("content"), 7);
            EXPECT_EQ(contentOf(target), "old content"); // untouched while it is written
            if (c.cancel)
                file.cancelWriting();
            if (c.commit) {
                // After a cancel, commit() must report failure and leave the target alone.
                EXPECT_EQ(file.commit(), !c.cancel);
            }
        }
        EXPECT_EQ(contentOf(target), c.expected);
        EXPECT_EQ(filesIn(dir), QStringList{"2.bin"});
    }
}

TEST(ReplaceFile, CreatesAMissingTargetAndFailsInAMissingFolder)
{
    QTemporaryDir dir;
    {
        ReplaceFile file(dir.filePath("fth.ng"));
        ASSERT_TRUE(file.open());
        file.write("model");
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(contentOf(dir.filePath("fth.ng")), "model");

    ReplaceFile nowhere(dir.filePath("missing/fth.ng"));
    EXPECT_FALSE(nowhere.open());
    // Committing after a failed open is allowed and simply returns false.
    EXPECT_FALSE(nowhere.commit());
    EXPECT_EQ(filesIn(dir), QStringList{"fth.ng"});
}
