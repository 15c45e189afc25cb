// The guards of a program folder with the staged ZVNC and ZVNU: two
// controllers of different users' surroundings (own HOME, TMPDIR and
// runtime folder, so no segment of one is seen by the other) on a folder an
// install journal says is half updated; an updater beside a viewer of the
// folder; a journal no start could honour.
#include "packageservice.h"
#include "packagetools.h"
#include "programrun.h"
#include "tests/testutil/testdata.h"
#include "updater/fs/treesnapshot.h"
#include "updater/run/installjournal.h"
#include "updater/settings/updaterfiles.h"
#include "updateserver.h"
#include "platform/folderlock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

using programrun::readText;
using testutil::putFile;

// What the programs keep for themselves, left out of every comparison.
const QStringList kSkip{"backup", "temp", "downloads", "ZVNU.log", "ZVNC.log", "zvn-ru", "viewer.out"};
const QString kSnapshotName = "20270101000000000";

// The paths where two listings differ, for the failure message.
std::string differ(const QMap<QString, QString>& now, const QMap<QString, QString>& want)
{
    QStringList out;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (want.value(it.key()) != it.value())
            out << it.key();
    for (auto it = want.constBegin(); it != want.constEnd(); ++it)
        if (!now.contains(it.key()))
            out << "-" + it.key();
    return out.join(", ").toStdString();
}

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

class FolderGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::coreApplication();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(server.listen());
        service.setPackages({}); // nothing on offer: a run after the restore ends at once
        dir = root.filePath("prog");
        ASSERT_TRUE(QDir().mkpath(dir));
        for (const char* program : {"ZVNC", "ZVNU"}) {
            ASSERT_TRUE(QFile::copy(testutil::stageProgram(program), dir + "/" + program));
            ASSERT_TRUE(setMode(dir + "/" + program, 0755));
        }
        ASSERT_TRUE(putFile(dir + "/zvnc-k", "ZVN-MSG-guard"));
        // Through a launcher that keeps what ZVNU says on standard error.
        ASSERT_TRUE(putFile(dir + "/zvnu-run",
                            "#!/bin/sh\nexec \"$(dirname \"$0\")/ZVNU\" 2>> \"$(dirname \"$0\")/ZVNU.log\"\n"));
        ASSERT_TRUE(setMode(dir + "/zvnu-run", 0755));
        ASSERT_TRUE(putFile(dir + "/zvnc-ufn", "zvnu-run\n"));
        ASSERT_TRUE(putFile(dir + "/zvnc-zvn", "viewer.sh\n"));
        // One line per viewer start.
        ASSERT_TRUE(putFile(dir + "/viewer.sh", "#!/bin/sh\necho viewer >> \"$(dirname \"$0\")/viewer.out\"\n"));
        ASSERT_TRUE(setMode(dir + "/viewer.sh", 0755));
        ASSERT_TRUE(putFile(dir + "/zvn-ver.xml", versionFileText("1.0.0").toUtf8()));
        ASSERT_TRUE(putFile(dir + "/a.txt", "original a"));
        ASSERT_TRUE(putFile(dir + "/shared.txt", "group writable"));
        ASSERT_TRUE(setMode(dir + "/shared.txt", 0664));
        ASSERT_TRUE(putFile(dir + "/.hidden", "hidden original"));
        ASSERT_TRUE(putFile(dir + "/sub/b.txt", "original b"));
        ASSERT_TRUE(putFile(dir + "/data/1.bin", QByteArray(64 * 1024, 'x')));
        ASSERT_TRUE(putFile(dir + "/private/notes.txt", "mine"));
        ASSERT_TRUE(setMode(dir + "/private", 0700));
        before = testpackage::listing(dir, kSkip);
    }

    // The snapshot of the folder as it is, then an install's first changes,
    // with the journal that names the snapshot.
    void halfUpdate(const QString& journalSnapshot = QString())
    {
        const QStringList exclusions{
            "backup", "temp", "downloads", "ZVNU", "ZVNU.log", "ZVNC.log", installjournal::fileName()};
        const QString snapshot = "backup/" + kSnapshotName + "/prog";
        ASSERT_TRUE(TreeSnapshot::take(dir, dir + "/" + snapshot, exclusions, QPointer<OperationProgress>()));
        ASSERT_TRUE(putFile(dir + "/a.txt", "replaced a"));
        ASSERT_TRUE(setMode(dir + "/shared.txt", 0600));
        ASSERT_TRUE(QFile::remove(dir + "/sub/b.txt"));
        ASSERT_TRUE(QFile::remove(dir + "/data/1.bin"));
        ASSERT_TRUE(putFile(dir + "/added/new.txt", "new"));
        installjournal::Entry entry;
        entry.snapshot = journalSnapshot.isEmpty() ? snapshot : journalSnapshot;
        entry.exclusions = exclusions;
        ASSERT_TRUE(installjournal::write(dir, entry, dir + "/backup"));
        halfway = testpackage::listing(dir, kSkip);
        ASSERT_NE(halfway, before);
    }

    // A controller in surroundings of its own: nothing but the folder is
    // shared with another one.
    std::unique_ptr<QProcess> controller(int n)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"}) {
            const QString own = root.filePath(QString("%1-%2").arg(var).arg(n));
            EXPECT_TRUE(QDir().mkpath(own));
            EXPECT_TRUE(setMode(own, 0700));
            env.insert(var, own);
        }
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZVN_UPDATE_BASE", server.baseAddress());
        // The shim only turns SIGTERM into a plain end, as a click on the
        // close button would end the updater; it kills nothing.
        env.insert("ZVN_KILL_DIR", dir);
        env.insert("ZVN_KILL_AT", "0");
        env.insert("LD_PRELOAD", QString::fromUtf8(ZVN_KILL_PRELOAD));
        env.remove("http_proxy");
        env.remove("HTTP_PROXY");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir);
        p->setProgram(dir + "/ZVNC");
        return p;
    }

    // Starts the controllers `gapMs` apart and runs them to their end. Each
    // updater is ended once ZVNU.log holds `done` as often as updaters ended
    // so far plus one; nobody clicks its close button.
    void run(const QList<QProcess*>& controllers, const QString& done, int gapMs = 50)
    {
        QElapsedTimer t;
        t.start();
        for (QProcess* c : controllers) {
            if (c->state() == QProcess::NotRunning) {
                c->start();
                ASSERT_TRUE(c->waitForStarted(10000));
            }
            QElapsedTimer gap;
            gap.start();
            while (gap.elapsed() < gapMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        int ended = 0;
        auto running = [&]() -> QProcess* {
            for (QProcess* c : controllers)
                if (c->state() != QProcess::NotRunning)
                    return c;
            return nullptr;
        };
        while (QProcess* c = running()) {
            if (t.elapsed() > 120000)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            c->waitForFinished(20);
            if (readText(dir + "/ZVNU.log").count(done) <= ended)
                continue;
            for (QProcess* c : controllers)
                if (c->state() != QProcess::NotRunning)
                    if (const qint64 pid = programrun::updaterChildOf(c->processId())) {
                        ::kill(pid_t(pid), SIGTERM);
                        ++ended;
                    }
        }
        for (QProcess* c : controllers) {
            if (c->state() == QProcess::NotRunning)
                continue;
            if (const qint64 pid = programrun::updaterChildOf(c->processId()))
                ::kill(pid_t(pid), SIGKILL);
            c->kill();
            c->waitForFinished(5000);
            ADD_FAILURE() << "ZVNC did not end\nZVNC.log:\n" << readText(dir + "/ZVNC.log").toStdString();
        }
    }

    int viewerStarts() const { return readText(dir + "/viewer.out").count("viewer"); }

    QTemporaryDir root;
    UpdateServer server;
    PackageService service{server};
    QString dir;
    QMap<QString, QString> before;
    QMap<QString, QString> halfway;
};

// One controller gets the folder; its updater restores the snapshot once and
// the folder ends byte- and mode-identical to it.
TEST_F(FolderGuard, TwoControllersOnAHalfUpdatedFolderRestoreItOnce)
{
    halfUpdate();
    auto first = controller(1);
    auto second = controller(2);
    run({first.get(), second.get()}, "[Updater] update run finished");
    for (QProcess* c : {first.get(), second.get()}) {
        EXPECT_EQ(c->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(c->exitCode(), 0);
    }
    const QString zvnu = readText(dir + "/ZVNU.log");
    const QString zvnc = readText(dir + "/ZVNC.log");
    EXPECT_EQ(zvnu.count("install journal found, restoring the snapshot first"), 1) << zvnu.toStdString();
    EXPECT_EQ(zvnu.count("snapshot restored"), 1) << zvnu.toStdString();
    EXPECT_EQ(zvnc.count("Install journal found, starting updater to restore"), 1) << zvnc.toStdString();
    EXPECT_TRUE(testpackage::listing(dir, kSkip) == before) << differ(testpackage::listing(dir, kSkip), before);
    EXPECT_FALSE(QFile::exists(dir + "/zvnu-journal"));
    EXPECT_FALSE(QFile::exists(dir + "/backup/" + kSnapshotName));
    EXPECT_EQ(viewerStarts(), 1);
}

// A viewer of the folder (here: whoever holds the folder's writer lock, in
// another temporary folder) keeps the updater out; the half updated folder
// and its journal stay for the next start, which restores it.
TEST_F(FolderGuard, AnUpdaterNeverRunsBesideAViewerOfTheFolder)
{
    halfUpdate();
    {
        FolderLock viewer;
        ASSERT_EQ(viewer.take(FolderLock::writerPath(dir)), FolderLock::Taken);
        auto c = controller(1);
        run({c.get()}, "[Updater] update run finished");
        EXPECT_TRUE(readText(dir + "/ZVNU.log").contains("ZVNU: not started, the viewer or another updater runs"));
        EXPECT_TRUE(readText(dir + "/ZVNC.log").contains("Install journal still present, not starting ZVN"));
        EXPECT_TRUE(testpackage::listing(dir, kSkip) == halfway) << differ(testpackage::listing(dir, kSkip), halfway);
        EXPECT_TRUE(QFile::exists(dir + "/zvnu-journal"));
        EXPECT_EQ(viewerStarts(), 0);
    }
    auto c = controller(2);
    run({c.get()}, "[Updater] update run finished");
    EXPECT_TRUE(testpackage::listing(dir, kSkip) == before) << differ(testpackage::listing(dir, kSkip), before);
    EXPECT_FALSE(QFile::exists(dir + "/zvnu-journal"));
    EXPECT_EQ(viewerStarts(), 1);
}

// A journal whose snapshot is gone leaves the program root at once and the
// viewer starts: the folder stays as it is for the viewer's own checks.
TEST_F(FolderGuard, AJournalNamingAMissingSnapshotIsSetAsideAndTheViewerStarts)
{
    halfUpdate();
    ASSERT_TRUE(TreeSnapshot::removeTree(dir + "/backup/" + kSnapshotName));
    auto c = controller(1);
    QElapsedTimer t;
    t.start();
    c->start();
    ASSERT_TRUE(c->waitForStarted(10000));
    while (QFile::exists(dir + "/zvnu-journal") && c->state() != QProcess::NotRunning && t.elapsed() < 30000)
        c->waitForFinished(10);
    const qint64 gone = t.elapsed();
    EXPECT_FALSE(QFile::exists(dir + "/zvnu-journal"));
    std::printf("the journal left the program root %lld ms after the controller's start\n", qint64(gone));
    run({c.get()}, "[UpdateWindow] install journal set aside");
    EXPECT_EQ(c->exitCode(), 0);
    EXPECT_EQ(QDir(dir + "/backup").entryList({"zvnu-journal-*"}, QDir::Files).size(), 1);
    const QString zvnu = readText(dir + "/ZVNU.log");
    EXPECT_TRUE(zvnu.contains("[installjournal] the snapshot is missing: backup/" + kSnapshotName + "/prog"))
        << zvnu.toStdString();
    EXPECT_TRUE(readText(dir + "/ZVNC.log").contains("updater not running and trying to start ZVN"));
    EXPECT_EQ(viewerStarts(), 1);
    QMap<QString, QString> left = halfway;
    left.remove(installjournal::fileName());
    EXPECT_TRUE(testpackage::listing(dir, kSkip) == left) << differ(testpackage::listing(dir, kSkip), left);
}

} // namespace
