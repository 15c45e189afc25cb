// The staged viewer program, run as a separate process from a copy of the
// stage folder.
#include "platform/sharedsegment.h"
#include "tests/testutil/testdata.h"

#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Name -> size and modification time of everything under the folder.
QMap<QString, QString> snapshot(const QString& folder)
{
    QMap<QString, QString> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        out.insert(fi.filePath(), QString("%1 %2").arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch()));
    }
    return out;
}

} // namespace

TEST(ViewerProgram, SecondViewerReturnsZeroAtOnceAndWritesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(testutil::copyStageFolder(folder.path(), true));
    const QString stage = folder.path();
    const QString program = stage + "/ZVN";
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    QSharedMemory holder(segmentKey(QStringLiteral("ZVN-SI-2010-SM")));
    ASSERT_TRUE(createSegment(holder, 1));
    const QMap<QString, QString> before = snapshot(stage);

    QProcess viewer;
    viewer.setProgram(program);
    viewer.setWorkingDirectory(stage);
    QElapsedTimer t;
    t.start();
    viewer.start();
    ASSERT_TRUE(viewer.waitForFinished(10000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(snapshot(stage), before);
    EXPECT_TRUE(holder.isAttached());
}

TEST(ViewerProgram, WithoutControllerExitsMinusOneWithoutBox)
{
    // No controller segment under the staged key (with this run's suffix): the
    // start ends before any window could wait for a click.
    QTemporaryDir folder;
    ASSERT_TRUE(testutil::copyStageFolder(folder.path(), true));
    const QString stage = folder.path();
    QProcess viewer;
    viewer.setProgram(stage + "/ZVN");
    viewer.setWorkingDirectory(stage);
    viewer.start();
    ASSERT_TRUE(viewer.waitForFinished(20000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 255); // -1 as a process status
}
