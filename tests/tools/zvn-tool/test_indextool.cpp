// zvn-tool index on a copy of the sample data folder: built and saved, then read
// without SQL, then a truncated file detected and rebuilt.
#include "tests/testutil/testdata.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString runIndex(const QString& folder)
{
    QProcess p;
    p.start(qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/zvn-tool"), {QStringLiteral("index"), folder});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(IndexTool, BuildsReadsAndRebuildsADamagedFile)
{
    const QString tool = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/zvn-tool");
    ASSERT_TRUE(QFile::exists(tool));
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(testutil::sampleData() + QStringLiteral("/6.bin"), dir.filePath(QStringLiteral("6.bin"))));

    const QString first = runIndex(dir.path());
    EXPECT_TRUE(first.startsWith(QStringLiteral("built from the database; "))) << qPrintable(first);
    EXPECT_TRUE(first.contains(QStringLiteral("\nentity 2 text ")));
    EXPECT_TRUE(first.contains(QStringLiteral("\" connections->text rows ")));
    const QString bin = dir.filePath(QStringLiteral("5.bin"));
    ASSERT_TRUE(QFile::exists(bin));

    const QString second = runIndex(dir.path());
    EXPECT_TRUE(second.startsWith(QStringLiteral("read "))) << qPrintable(second);
    EXPECT_TRUE(second.contains(QStringLiteral("no catalogue SQL run")));
    // The same catalogue either way.
    EXPECT_EQ(second.section('\n', 1, -1), first.section('\n', 1, -1));

    QFile f(bin);
    ASSERT_TRUE(f.resize(f.size() / 2));
    const QString third = runIndex(dir.path());
    EXPECT_TRUE(third.contains(QStringLiteral("damaged"))) << qPrintable(third);
    EXPECT_TRUE(third.contains(QStringLiteral("built from the database; ")));
    EXPECT_TRUE(runIndex(dir.path()).startsWith(QStringLiteral("read ")));
}
