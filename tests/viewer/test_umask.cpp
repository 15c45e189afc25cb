// The real viewer's first start and the real updater's update, both started
// under umask 000 in a program folder of the test's own: nothing they create
// may be writable by others, and nothing they create writable by the group.
#include "client/controllermessage.h"
#include "packageservice.h"
#include "packagetools.h"
#include "platform/sharedsegment.h"
#include "tests/testutil/bounded.h"
#include "tests/testutil/testdata.h"
#include "updater/package/updatepackage.h"
#include "updateserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

namespace {

QCoreApplication* app()
{
    return testutil::coreApplication();
}

using testutil::fileBytes;
using testutil::putFile;

struct Entry {
    mode_t mode = 0;
    ino_t inode = 0;
    bool folder = false;
};

// Everything under root, links not followed, by path relative to root.
QMap<QString, Entry> walk(const QString& root)
{
    QMap<QString, Entry> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        out.insert(QDir(root).relativeFilePath(path), Entry{st.st_mode & 07777, st.st_ino, S_ISDIR(st.st_mode)});
    }
    return out;
}

// The process's umask for one scope; the programs started inside inherit it.
class Umask {
public:
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }

private:
    mode_t before;
};

// What a program wrote to its standard output and error, for failure messages.
std::string output(QProcess& p)
{
    return (p.readAllStandardOutput() + p.readAllStandardError()).right(4000).toStdString();
}

// Ends a program the test started, on every path.
void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(5000);
}

// Answers the programs' requests for about `ms`.
void serve(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

const char* const PackageVersion = "2.0.1";

class ProgramModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        testpackage::useTestKey();
        ASSERT_TRUE(root.isValid());
        program = root.filePath("program");
        home = root.filePath("home");
        tmp = root.filePath("tmp");
        runtime = root.filePath("runtime");
        // Laid out under the test's own umask: what is there before the programs run.
        ASSERT_TRUE(testutil::copyStageFolder(program, true));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QDir().mkpath(tmp));
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Qt names the segments through files in the temporary folder, so this
        // process and the programs share one.
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.toLocal8Bit());
        // The invitation would wait for a click; the reader has answered it before.
        ASSERT_TRUE(putFile(home + "/.KVO-ZVN-2", "SiteNotifyState=1\n"));

        const QString key = QString("ZVNC-MODES-%1").arg(QCoreApplication::applicationPid());
        controller.setKey(segmentKey(key));
        ASSERT_TRUE(createSegment(controller, ControllerSegmentSize));
        ASSERT_TRUE(putFile(program + "/zvnc-k", key.toUtf8() + "\n"));

        ASSERT_TRUE(server.listen());
        UpdateServer::Response none;
        none.body = UpdateServer::updateCheckReply("none");
        none.contentType = "text/xml; charset=utf-8";
        server.setUpdateCheckResponse(none);
        before = walk(root.path());
    }
    void TearDown() override
    {
        controller.detach();
        qputenv("TMPDIR", savedTmp);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("TMPDIR", tmp);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZVN_UPDATE_BASE", server.baseAddress());
        return env;
    }

    void start(QProcess& p, const QString& name)
    {
        p.setWorkingDirectory(program);
        p.setProcessEnvironment(environment());
        p.start(program + "/" + name, QStringList());
        ASSERT_TRUE(p.waitForStarted(testutil::kWaitMs)) << name.toStdString();
    }

    // A signed package that adds a file in a new folder, replaces a data
    // file, changes the enciphered database and names a file to run after the
    // updater ends (so the updater closes itself, as it does for an installer).
    PackageService::Package package()
    {
        const QByteArray commands =
            "<replace-file path='notes/added.txt'/>"
            "<replace-file path='zvnc-ufn'/>"
            "<SQLite database='data/6.bin'><sql-stmt>create table update_note (x integer)</sql-stmt>"
            "<sql-stmt>insert into update_note values (1)</sql-stmt></SQLite>"
            "<run-file path='notes/added.txt'/>";
        const QByteArray dir = QByteArray("pkg-") + PackageVersion + "/";
        QMap<QString, QByteArray> files;
        files.insert(dir + "index.xml",
                     testpackage::scramble(QByteArray("<updateSet><update version='") + PackageVersion
                                               + "' softwareID='net.example.zvn.encyclopedia'>" + commands
                                               + "</update></updateSet>",
                                           packageKey()));
        files.insert(dir + "notes/added.txt", "added by the update\n");
        files.insert(dir + "zvnc-ufn", fileBytes(program + "/zvnc-ufn")); // same bytes, a new file
        // The archive is named after its folder.
        const QString name = QString::fromLatin1(dir.chopped(1)) + ".rxz";
        const QString path = workshop.filePath(name);
        EXPECT_TRUE(testpackage::build(path, files));
        PackageService::Package p;
        p.version = PackageVersion;
        p.name = name.toLatin1();
        p.bytes = fileBytes(path);
        return p;
    }

    QTemporaryDir root;
    QTemporaryDir workshop;
    QString program, home, tmp, runtime;
    QByteArray savedTmp;
    QSharedMemory controller;
    UpdateServer server;
    PackageService service{server};
    QMap<QString, Entry> before;
};

TEST_F(ProgramModes, FirstStartAndUpdateUnderUmaskZeroLeaveNothingWritableByOthers)
{
    Umask permissive(0);
    const int slow = testutil::kSlowdown;

    // The first start: the database enciphered, the derived files built, the
    // logs and settings written, the start-up's update check answered.
    {
        QProcess viewer;
        testutil::ScopeExit end([&] { stop(viewer); });
        start(viewer, "ZVN");
        QByteArray err;
        QDeadlineTimer deadline(60000 * slow);
        while (!err.contains("server says: no updates available.") && viewer.state() == QProcess::Running
               && !deadline.hasExpired()) {
            serve(50); // the update server lives in this process
            err += viewer.readAllStandardError();
        }
        ASSERT_TRUE(err.contains("server says: no updates available."))
            << "the viewer's start did not reach its update check:\n"
            << err.right(4000).toStdString() << "\nlog:\n"
            << fileBytes(program + "/ZVNI.log").right(3000).toStdString();
        // What the answer writes (the check's state in the database) lands
        // straight after that line; the viewer then only waits for the reader.
        serve(500);
        viewer.terminate();
        ASSERT_TRUE(viewer.waitForFinished(testutil::kWaitMs * slow));
    }
    EXPECT_FALSE(fileBytes(program + "/data/6.bin").startsWith("SQLite format 3")) << "not enciphered";
    for (const char* made : {"ZVNI.log", "settings.xml", "data/2.bin", "data/4.bin", "data/5.bin"})
        EXPECT_TRUE(QFileInfo::exists(program + "/" + made)) << made;

    // The update, started as the controller starts it.
    service.setPackages({package()});
    std::string updaterOutput;
    {
        QProcess updater;
        testutil::ScopeExit end([&] { stop(updater); });
        start(updater, "ZVNU");
        QDeadlineTimer deadline(60000 * slow);
        while (updater.state() != QProcess::NotRunning && !deadline.hasExpired())
            serve(50);
        ASSERT_EQ(updater.state(), QProcess::NotRunning) << "the updater did not end:\n"
                                                         << output(updater) << "\nlog:\n"
                                                         << fileBytes(program + "/ZVNU.log").right(3000).toStdString();
        updaterOutput = output(updater);
        EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(updater.exitCode(), 0) << updaterOutput;
    }
    qint32 message = 0;
    std::memcpy(&message, controller.constData(), sizeof message);
    ASSERT_EQ(message, MessageRunExe) << "the updater's output:\n"
                                      << updaterOutput << "\nlog:\n"
                                      << fileBytes(program + "/ZVNU.log").right(3000).toStdString();
    EXPECT_EQ(fileBytes(program + "/notes/added.txt"), QByteArray("added by the update\n"));
    EXPECT_TRUE(fileBytes(program + "/zvn-ver.xml").contains(PackageVersion));
    EXPECT_EQ(service.count("GetUpdatePackage"), 1);
    // The backup, the download journal and the extract folder were made.
    for (const char* made : {"backup", "downloads", "temp"})
        EXPECT_TRUE(QFileInfo(program + "/" + made).isDir()) << made;

    // The program and data folders, HOME and the temporary folder, with the
    // updater's backup, downloads and extract folders inside the program folder.
    const QMap<QString, Entry> after = walk(root.path());
    int created = 0;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const Entry& e = it.value();
        const auto was = before.constFind(it.key());
        const bool theirs = was == before.constEnd() || was->inode != e.inode;
        created += theirs ? 1 : 0;
        EXPECT_EQ(e.mode & S_IWOTH, 0u) << it.key().toStdString()
                                        << " is world-writable: " << QByteArray::number(e.mode, 8).toStdString();
        if (theirs) {
            EXPECT_EQ(e.mode & S_IWGRP, 0u)
                << it.key().toStdString() << " is group-writable: " << QByteArray::number(e.mode, 8).toStdString();
        }
    }
    // The walk saw the derived files, the logs and the backup copy.
    EXPECT_GT(created, 20);
    EXPECT_TRUE(after.contains("program/ZVNU.log"));
    EXPECT_TRUE(after.contains("home/.KVO-ZVN-2"));
}

} // namespace
