// The staged ZVNU, started by the staged ZVNC as the journeys start it, is
// killed (SIGKILL) right before a chosen change to the program folder, at
// points spread over a whole install and over a restore. The next start must
// find the folder byte- and mode-identical to before the update, or the
// update complete, and its programs must run.
#include "packageservice.h"
#include "programrun.h"
#include "packagetools.h"
#include "tests/testutil/testdata.h"
#include "updater/package/updatepackage.h"
#include "updater/settings/updaterfiles.h"
#include "updateserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

namespace {

using programrun::readText;
using programrun::updaterChildOf;
using testutil::putFile;

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Everything but what the updater and the controller keep for themselves.
const QStringList kSkip{"backup", "temp", "downloads", "ZVNU.log", "ZVNC.log", "zvn-ru", "viewer.out"};

bool copyTree(const QString& from, const QString& to)
{
    QProcess cp;
    cp.start("cp", {"-a", from + "/.", to});
    return cp.waitForFinished(30000) && cp.exitCode() == 0;
}

class KillPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::coreApplication();
        testpackage::useTestKey();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(QDir().mkpath(root.filePath("tmp")));
        templ = root.filePath("template");
        // A small program folder: the real controller and updater, a viewer
        // stand-in the package replaces, data, hidden entries, odd modes, a link.
        ASSERT_TRUE(QDir().mkpath(templ));
        for (const char* program : {"ZVNC", "ZVNU"}) {
            ASSERT_TRUE(QFile::copy(testutil::stageProgram(program), templ + "/" + program));
            ASSERT_TRUE(setMode(templ + "/" + program, 0755));
        }
        ASSERT_TRUE(
            putFile(templ + "/zvnc-k", "ZVN-MSG-kill-" + QByteArray::number(QCoreApplication::applicationPid())));
        // Through a launcher, as the journeys start it, that keeps what ZVNU says.
        ASSERT_TRUE(putFile(templ + "/zvnu-run",
                            "#!/bin/sh\nexec \"$(dirname \"$0\")/ZVNU\" 2>> \"$(dirname \"$0\")/ZVNU.log\"\n"));
        ASSERT_TRUE(setMode(templ + "/zvnu-run", 0755));
        ASSERT_TRUE(putFile(templ + "/zvnc-ufn", "zvnu-run\n"));
        ASSERT_TRUE(putFile(templ + "/zvnc-zvn", "viewer.sh\n"));
        ASSERT_TRUE(putFile(templ + "/viewer.sh", viewer("1.0.0")));
        ASSERT_TRUE(setMode(templ + "/viewer.sh", 0755));
        // As the updater writes it, so a run that changes nothing leaves it as it is.
        ASSERT_TRUE(putFile(templ + "/zvn-ver.xml", versionFileText("1.0.0").toUtf8()));
        ASSERT_TRUE(putFile(templ + "/a.txt", "original a"));
        ASSERT_TRUE(putFile(templ + "/shared.txt", "group writable"));
        ASSERT_TRUE(setMode(templ + "/shared.txt", 0664));
        ASSERT_TRUE(putFile(templ + "/.hidden", "hidden original"));
        ASSERT_TRUE(putFile(templ + "/sub/b.txt", "original b"));
        ASSERT_TRUE(putFile(templ + "/data/6.dat", randomBytes(96 * 1024, 1)));
        ASSERT_TRUE(putFile(templ + "/private/notes.txt", "mine"));
        ASSERT_TRUE(setMode(templ + "/private", 0700));
        ASSERT_TRUE(QFile::link("viewer.sh", templ + "/current"));
        before = testpackage::listing(freshFolder("kill"), kSkip);
    }

    static QByteArray viewer(const QByteArray& version)
    {
        return "#!/bin/sh\necho viewer " + version + " > \"$(dirname \"$0\")/viewer.out\"\n";
    }

    // The 1.0.1 package; failing, its last command fails and the run restores.
    void servePackage(bool failing)
    {
        const QByteArray commands = QByteArray("<replace-file path='viewer.sh' isExe='true'/>"
                                               "<replace-file path='data/6.dat'/><replace-file path='.hidden'/>"
                                               "<replace-file path='.added'/><replace-file path='shared.txt'/>"
                                               "<replace-file path='added/new.txt'/><delete-file path='sub/b.txt'/>"
                                               "<delete-folder path='private'/>")
                                    + (failing ? "<setExe path='missing.sh'/>" : "");
        QMap<QString, QByteArray> files;
        files.insert(
            "pkg-1.0.1/index.xml",
            testpackage::scramble("<updateSet><update version='1.0.1' softwareID='net.example.zvn.encyclopedia'>"
                                      + commands + "</update></updateSet>",
                                  packageKey()));
        files.insert("pkg-1.0.1/viewer.sh", viewer("1.0.1"));
        files.insert("pkg-1.0.1/data/6.dat", randomBytes(96 * 1024, 2));
        files.insert("pkg-1.0.1/.hidden", "hidden replaced");
        files.insert("pkg-1.0.1/.added", "hidden added");
        files.insert("pkg-1.0.1/shared.txt", "replaced");
        files.insert("pkg-1.0.1/added/new.txt", "new");
        const QString path = root.filePath(failing ? "failing.rxz" : "good.rxz");
        ASSERT_TRUE(testpackage::build(path, files));
        PackageService::Package p;
        p.version = "1.0.1";
        p.name = "pkg-1.0.1.rxz";
        p.bytes = testutil::fileBytes(path);
        service.setPackages({p});
    }

    QString freshFolder(const QString& name)
    {
        const QString dir = root.filePath(name);
        QDir(dir).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(dir));
        EXPECT_TRUE(copyTree(templ, dir));
        EXPECT_TRUE(putFile(dir + "/zvn-ru", "")); // the controller starts the updater first
        return dir;
    }

    struct Start {
        bool killed = false;   // the shim ended ZVNU
        bool finished = false; // the run reached its end and waited for its close button
    };

    // One start of ZVNC in dir. killAt 0 lets the run end; the trace notes
    // every counted change.
    Start start(const QString& dir, long killAt, const QString& trace = QString())
    {
        Start out;
        QProcess zvnc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", root.path());
        env.insert("TMPDIR", root.filePath("tmp"));
        env.insert("ZVN_UPDATE_BASE", server.baseAddress());
        env.insert("ZVN_KILL_DIR", dir);
        env.insert("ZVN_KILL_AT", QString::number(killAt));
        env.insert("ZVN_KILL_TRACE", trace);
        env.insert("LD_PRELOAD", QString::fromUtf8(ZVN_KILL_PRELOAD));
        env.remove("http_proxy");
        env.remove("HTTP_PROXY");
        zvnc.setProcessEnvironment(env);
        zvnc.setWorkingDirectory(dir);
        const int linesBefore = readText(dir + "/ZVNU.log").count("[Updater] update run finished")
                                + readText(dir + "/ZVNU.log").count("restoring the snapshot failed");
        zvnc.start(dir + "/ZVNC", QStringList());
        if (!zvnc.waitForStarted(10000))
            return out;
        QElapsedTimer t;
        t.start();
        while (zvnc.state() != QProcess::NotRunning && t.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            zvnc.waitForFinished(20);
            const QString log = readText(dir + "/ZVNU.log");
            if (!out.finished
                && log.count("[Updater] update run finished") + log.count("restoring the snapshot failed")
                       > linesBefore) {
                // Nobody clicks its close button here: end it once it is done
                // (a kill still due after the run's end gets a moment to land).
                out.finished = true;
                if (killAt > 0)
                    zvnc.waitForFinished(3000);
                if (zvnc.state() != QProcess::NotRunning)
                    if (const qint64 pid = updaterChildOf(zvnc.processId()))
                        ::kill(pid_t(pid), SIGTERM);
            }
        }
        if (zvnc.state() != QProcess::NotRunning) {
            if (const qint64 pid = updaterChildOf(zvnc.processId()))
                ::kill(pid_t(pid), SIGKILL);
            zvnc.kill();
            zvnc.waitForFinished(5000);
            ADD_FAILURE() << "ZVNC did not end";
        }
        out.killed = !out.finished;
        return out;
    }

    // The trace's call numbers: the first on a path ending with `first`,
    // the last on one ending with `last`.
    static QPair<long, long> span(const QString& trace, const QString& first, const QString& last, long* total)
    {
        long a = 0, b = 0, n = 0;
        for (const QString& line : readText(trace).split('\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(' ');
            n = parts.value(0).toLong();
            const QString path = parts.mid(2).join(' ');
            if (a == 0 && path.endsWith(first))
                a = n;
            if (path.endsWith(last))
                b = n;
        }
        *total = n;
        return qMakePair(a, b);
    }

    static bool runsAs(const QString& dir, const QByteArray& version)
    {
        QFile::remove(dir + "/viewer.out");
        QProcess p;
        p.start(dir + "/viewer.sh", QStringList());
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
               && testutil::fileBytes(dir + "/viewer.out") == "viewer " + version + "\n";
    }

    // Kills at each point, then one start against a server that offers
    // nothing more; tallies how each folder came out.
    void killAt(const QList<long>& points, const QMap<QString, QString>& complete, int* restored, int* completed)
    {
        for (long point : points) {
            SCOPED_TRACE(QString("killed before change %1").arg(point).toStdString());
            const QString dir = freshFolder("kill");
            const Start first = start(dir, point);
            EXPECT_TRUE(first.killed || first.finished);
            const bool journal = QFile::exists(dir + "/zvnu-journal");
            const bool marker = QFile::exists(dir + "/zvn-ru");
            service.setPackages({}); // nothing more on offer
            QFile::remove(dir + "/ZVNC.log");
            const Start next = start(dir, 0);
            EXPECT_FALSE(readText(dir + "/ZVNU.log").contains("ZVNU: not started"));
            if (journal || marker) {
                // The controller hands the folder to the updater, which restores first.
                EXPECT_TRUE(next.finished) << readText(dir + "/ZVNC.log").toStdString();
                if (journal) {
                    EXPECT_TRUE(
                        readText(dir + "/ZVNC.log").contains("Install journal found, starting updater to restore"))
                        << readText(dir + "/ZVNC.log").toStdString();
                }
            } else {
                // Nothing to undo: the controller starts the viewer, which runs.
                EXPECT_TRUE(readText(dir + "/ZVNC.log").contains("Starting ZVN Succeeded"));
                EXPECT_TRUE(QFile::exists(dir + "/viewer.out"));
            }
            EXPECT_FALSE(QFile::exists(dir + "/zvnu-journal"));
            const QMap<QString, QString> now = testpackage::listing(dir, kSkip);
            if (now == before) {
                ++*restored;
                EXPECT_TRUE(runsAs(dir, "1.0.0"));
            } else if (!complete.isEmpty() && now == complete) {
                ++*completed;
                EXPECT_TRUE(runsAs(dir, "1.0.1"));
            } else {
                QStringList differ;
                for (auto it = now.constBegin(); it != now.constEnd(); ++it)
                    if (before.value(it.key()) != it.value())
                        differ << it.key();
                for (auto it = before.constBegin(); it != before.constEnd(); ++it)
                    if (!now.contains(it.key()))
                        differ << "-" + it.key();
                ADD_FAILURE() << "the folder is neither as before nor updated; differs from before in: "
                              << differ.join(", ").toStdString() << "\nZVNU.log:\n"
                              << readText(dir + "/ZVNU.log").right(1500).toStdString();
            }
            EXPECT_FALSE(readText(dir + "/ZVNU.log").contains("restoring the snapshot failed"));
            servePackageAgain();
        }
    }
    void servePackageAgain() { servePackage(failing); }

    // n points spread evenly over [a, b].
    static QList<long> spread(long a, long b, int n)
    {
        QList<long> out;
        for (int i = 0; i < n; ++i) {
            const long p = a + (b - a) * i / (n - 1);
            if (out.isEmpty() || out.last() != p)
                out << p;
        }
        return out;
    }

    QTemporaryDir root;
    UpdateServer server;
    PackageService service{server};
    QString templ;
    QMap<QString, QString> before;
    bool failing = false;
};

TEST_F(KillPoints, AKilledInstallIsUndoneOrCompleteAtTheNextStart)
{
    failing = false;
    servePackage(false);
    // An uninterrupted run, traced: where the install begins and ends.
    // In the folder the kills use, so links read alike.
    const QString dir = freshFolder("kill");
    const QString trace = root.filePath("install.trace");
    const Start whole = start(dir, 0, trace);
    ASSERT_TRUE(whole.finished);
    EXPECT_TRUE(runsAs(dir, "1.0.1"));
    const QMap<QString, QString> complete = testpackage::listing(dir, kSkip);
    ASSERT_NE(complete, before);
    long total = 0;
    const QPair<long, long> install = span(trace, "/zvnu-journal", "/zvnu-journal", &total);
    ASSERT_GT(install.first, 0);
    ASSERT_GT(install.second, install.first);
    // From the journal's writing to its removal, one before, and every one
    // after (the version file written once more by the window).
    QList<long> points = spread(install.first, install.second, 20);
    points.prepend(install.first - 1);
    for (long p = install.second + 1; p <= total; ++p)
        points << p;
    // The count of changes varies a little from run to run (log lines under
    // load), so the run that must end whole gets a point no run reaches.
    points << total + 1000;
    int restored = 0;
    int completed = 0;
    killAt(points, complete, &restored, &completed);
    std::printf("install kill points: %d, restored %d, complete %d (changes traced %ld, install %ld..%ld)\n",
                int(points.size()), restored, completed, total, install.first, install.second);
    EXPECT_GT(restored, 0);
    EXPECT_GT(completed, 0);
}

TEST_F(KillPoints, AKilledRestoreIsFinishedAtTheNextStart)
{
    failing = true;
    servePackage(true);
    const QString dir = freshFolder("kill");
    const QString trace = root.filePath("restore.trace");
    const Start whole = start(dir, 0, trace);
    ASSERT_TRUE(whole.finished);
    // The failed update was undone in the run itself.
    EXPECT_EQ(testpackage::listing(dir, kSkip), before);
    long total = 0;
    const QPair<long, long> restore = span(trace, ".zvnu-pending", "/zvnu-journal", &total);
    ASSERT_GT(restore.first, 0);
    ASSERT_GT(restore.second, restore.first);
    const QList<long> points = spread(restore.first, restore.second, 20);
    int restored = 0;
    int completed = 0;
    killAt(points, QMap<QString, QString>(), &restored, &completed);
    std::printf("restore kill points: %d, restored %d (changes traced %ld, restore %ld..%ld)\n", int(points.size()),
                restored, total, restore.first, restore.second);
    EXPECT_EQ(restored, points.size());
}

} // namespace
