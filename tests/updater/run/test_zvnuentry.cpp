// The ZVNU program itself, run from a copy in a folder of its own.
#include "platform/sharedsegment.h"
#include "tests/testutil/testdata.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>

namespace {

QCoreApplication* app()
{
    return testutil::coreApplication();
}

struct Copy {
    QTemporaryDir dir;
    QString program;
    Copy()
    {
        program = dir.path() + "/ZVNU";
        QFile::copy(testutil::stageProgram("ZVNU"), program);
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        QFile v(dir.path() + "/zvn-ver.xml");
        if (v.open(QIODevice::WriteOnly))
            v.write("<version>1.0.0</version>");
    }
    QByteArray err; // what the last run wrote to standard error
    // Exit code, or -1 when it did not end in time.
    int run(int ms = 10000)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZVN_UPDATE_BASE", "http://127.0.0.1:9"); // nothing may be reached
        p.setProcessEnvironment(env);
        p.start(program, QStringList());
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished(5000);
            return -1;
        }
        err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
};

TEST(ZvnuEntry, EndsAtOnceWhileAnotherInstanceHoldsTheSharedSegment)
{
    app();
    Copy copy;
    ASSERT_TRUE(QFile::exists(copy.program));
    // The controller's key file and segment are there, so only the instance
    // segment can stop it.
    const QString key = QString("ZVNC-ENTRY-%1").arg(QCoreApplication::applicationPid());
    QSharedMemory controller(segmentKey(key));
    ASSERT_TRUE(createSegment(controller, 4));
    QFile k(copy.dir.path() + "/zvnc-k");
    ASSERT_TRUE(k.open(QIODevice::WriteOnly));
    k.write(key.toUtf8());
    k.close();
    {
        QSharedMemory viewer(segmentKey("ZVN-SI-2010-SM"));
        ASSERT_TRUE(createSegment(viewer, 1));
        EXPECT_EQ(copy.run(), 0);
    }
    EXPECT_FALSE(QFile::exists(copy.dir.path() + "/backup")) << "the window was built";
    // No log entry, as a second start should leave none; standard error says why.
    EXPECT_FALSE(QFile::exists(copy.dir.path() + "/ZVNU.log"));
    EXPECT_TRUE(copy.err.contains("the viewer or another updater runs")) << copy.err.toStdString();
}

TEST(ZvnuEntry, WithoutTheControllerQuitsWithZero)
{
    app();
    Copy copy;
    EXPECT_EQ(copy.run(), 0);
    EXPECT_FALSE(QFile::exists(copy.dir.path() + "/backup"));
    EXPECT_FALSE(QFile::exists(copy.dir.path() + "/ZVNU.log"));
    EXPECT_TRUE(copy.err.contains("no controller to hand over to")) << copy.err.toStdString();
}

} // namespace
