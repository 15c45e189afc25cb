// The update run: exclusions, backup and restore on a throw-away program
// folder, the install passes with scripted package outcomes, the cancel
// points, and the start of a run against the local test server.
#include "updater/run/updater.h"

#include "tests/testutil/testdata.h"
#include "tests/testutil/updateserver/updateserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <functional>
#include <map>

namespace {

QCoreApplication* app()
{
    return testutil::coreApplication();
}

using testutil::putFile;

// A missing file reads as a marker, never as an empty one.
QByteArray fileBytes(const QString& path)
{
    return testutil::fileBytes(path, "<missing>");
}

// Drives the run's protected steps; package outcomes and exclusion lists are scripted.
class ScriptedUpdater : public Updater {
public:
    using Updater::Updater;

    // Left empty, each installation succeeds with a default Result, so tests that don't care about
    // outcomes need not set it.
    std::function<Result(int index, Ref<Update>)> onInstall;
    std::map<int, QStringList> exclusionsOf; // index -> list; a missing index fails to read
    // List indices in the order the run tried them, across all passes: {0, 1, 0} means the first
    // package, the second, then the first again.
    QList<int> attempts;

    // Stands in for the listing step. It must come before runInstall() or
    // collectBackupExclusions(), because the overrides below find a package's script by its
    // position in this list.
    void setList(const QList<Ref<Update>>& list)
    {
        availableUpdates = Ref<AvailableUpdates>(new AvailableUpdates);
        availableUpdates->updates = list;
    }
    void runInstall() { installUpdates(); }
    // Enters through the handler for a successful listing, as if the server had answered, so what
    // follows the listing runs too. setList() only puts the list in place.
    void listArrived(const QList<Ref<Update>>& list)
    {
        Ref<AvailableUpdates> a(new AvailableUpdates);
        a->updates = list;
        availableUpdatesDownloadSuccess(a);
    }
    void listFailed() { availableUpdatesDownloadFailed(); }
    void packageFailed(const Result& r) { updateFileDownloadFailed(r); }
    // Gives the updater its progress object directly, for steps that are called without
    // startSoftwareUpdate(). The fixture keeps ownership.
    void useProgress(OperationProgress* p) { progress = p; }
    Ref<BackupSnapshot> backup() const { return snapshot; }
    Ref<BackupSnapshot> snapshotNow(const QStringList& ex) { return takeBackupSnapshot(ex); }
    Result restoreNow(Ref<BackupSnapshot> s, const QStringList& ex) { return restoreBackup(s, ex); }

protected:
    Result installUpdate(Ref<Update> update) override
    {
        const int index = availableUpdates->updates.indexOf(update);
        // Noted before the outcome is known, so failed installations count as attempts too.
        attempts.append(index);
        return onInstall ? onInstall(index, update) : Result();
    }
    // An index without an entry counts as an unreadable package and leaves out untouched. An entry
    // with an empty list is readable and excludes nothing, which is a different case.
    bool readPackageExclusions(Ref<Update> update, QStringList& out) override
    {
        auto it = exclusionsOf.find(availableUpdates->updates.indexOf(update));
        if (it == exclusionsOf.end())
            return false;
        out = it->second;
        return true;
    }
    // Scripted packages carry the version they are listed with.
    UpdateInstaller::PackageVersion readPackageVersion(Ref<Update> update, Version& out) override
    {
        // Listing and package therefore agree on the version, and no test here ends on a mismatch
        // between them.
        out = update->version;
        return UpdateInstaller::PackageVersion::Found;
    }
};

// Collects what a run reports. finished takes every updateFinished signal, so a size of 1 proves
// that the run ended exactly once; desc is all progress text joined in order, which lets tests
// check how it starts or ends.
struct RunLog {
    QList<UpdateResult> finished;
    QString desc;
};

// Each test gets its own program folder under a temporary root, with settings at version 1.0.0.
// The updater and progress are raw pointers that the fixture owns and TearDown deletes.
class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(root.isValid());
        appDir = root.path() + "/prog";
        ASSERT_TRUE(putFile(appDir + "/a.txt", "original a"));
        ASSERT_TRUE(putFile(appDir + "/sub/b.txt", "original b"));
        settings = Ref<UpdateSettings>(new UpdateSettings);
        settings->appDir = appDir;
        settings->backupDir = "backup";
        settings->tempDir = "temp";
        settings->downloadsDir = "downloads";
        // The backup folder lies inside the program folder, so without this exclusion a snapshot
        // would take in the backups themselves.
        settings->backupExclusions = QStringList{"backup"};
        settings->version = Version(1, 0, 0);
        settings->softwareID = "test.software";
        progress = new OperationProgress;
        // Connected once per test, not per updater: a test that makes a second updater or starts a
        // second run must reset run itself, or the old text stays in front.
        QObject::connect(progress, &OperationProgress::descAdded, [this](const QString& t) { run.desc += t; });
    }
    void TearDown() override
    {
        // The updater goes first because it still holds the progress pointer. Deleting null is
        // fine for tests that never called make().
        delete updater;
        delete progress;
        // Leaves the program folder in case it became the current directory: root is removed with
        // the fixture, and later tests need a working directory that exists.
        QDir::setCurrent(QDir::tempPath());
    }

    // Overwrites the pointer without deleting the old updater, so a test that calls it again must
    // delete the previous one first.
    ScriptedUpdater* make()
    {
        updater = new ScriptedUpdater(settings, nullptr);
        updater->useProgress(progress);
        QObject::connect(updater, &Updater::updateFinished, [this](const UpdateResult& r) { run.finished.append(r); });
        return updater;
    }

    // Versions rise from 1.0.1, just above the installed 1.0.0: updates(3) gives 1.0.1, 1.0.2 and
    // 1.0.3. With downloaded true, no package has to be fetched.
    static QList<Ref<Update>> updates(int n, bool downloaded = true)
    {
        QList<Ref<Update>> list;
        for (int i = 0; i < n; ++i) {
            Ref<Update> u(new Update);
            u->version = Version(1, 0, i + 1);
            u->downloaded = downloaded;
            list.append(u);
        }
        return list;
    }

    QTemporaryDir root;
    QString appDir;
    Ref<UpdateSettings> settings;
    OperationProgress* progress = nullptr;
    ScriptedUpdater* updater = nullptr;
    RunLog run;
};

TEST_F(UpdateRunTest, ConstructorMakesTheWorkingFolders)
{
    make();
    for (const char* d : {"backup", "temp", "downloads"})
        EXPECT_TRUE(QDir(appDir + "/" + d).exists()) << d;
}

TEST_F(UpdateRunTest, ExclusionsAreTheIntersectionOfPackagesPlusTheSettings)
{
    struct Case {
        std::map<int, QStringList> lists;
        int count;
        QStringList expected;
    };
    // A path stays excluded only if every package lists it, in the order of the first list, and
    // the settings' own entry follows. In the last case {p, q, r} and {r, p} leave p and r, {p, z}
    // leaves p, and "backup" is added. One empty list clears all package exclusions, and a single
    // package keeps its duplicates.
    const Case cases[] = {
        {{{0, {"a", "b"}}, {1, {"b", "c"}}}, 2, {"b", "backup"}},
        {{{0, {"a", "b"}}, {1, {}}}, 2, {"backup"}},
        {{{0, {"x", "x", "y"}}}, 1, {"x", "x", "y", "backup"}},
        {{{0, {"A"}}, {1, {"a"}}}, 2, {"backup"}}, // case-sensitive
        {{{0, {"p", "q", "r"}}, {1, {"r", "p"}}, {2, {"p", "z"}}}, 3, {"p", "backup"}},
    };
    for (const Case& c : cases) {
        // A fresh updater for each case but the same settings object: "backup" must appear once
        // every time, so collecting may not add to the settings' list.
        ScriptedUpdater u(settings, nullptr);
        u.setList(updates(c.count));
        u.exclusionsOf = c.lists;
        QStringList out;
        ASSERT_TRUE(u.collectBackupExclusions(out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(UpdateRunTest, UnreadableExclusionListFailsTheRunBeforeAnyBackup)
{
    make();
    updater->setList(updates(2));
    updater->exclusionsOf = {{0, {"a"}}}; // the second package cannot be read
    // A sentinel: on failure the caller's list must come back unchanged, not half filled.
    QStringList out{"keep"};
    EXPECT_FALSE(updater->collectBackupExclusions(out));
    EXPECT_EQ(out, QStringList{"keep"});

    updater->runInstall();
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_TRUE(run.finished[0].result.isError);
    EXPECT_TRUE(run.finished[0].result.message.isEmpty());
    EXPECT_TRUE(updater->attempts.isEmpty());
    EXPECT_TRUE(QDir(appDir + "/backup").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(UpdateRunTest, BackupLeavesOutExclusionsAndRestorePutsTheFolderBack)
{
    make();
    // The exclusions are given in full here, since this call bypasses collectBackupExclusions(),
    // which would otherwise add "backup" from the settings.
    const Ref<BackupSnapshot> snap = updater->snapshotNow(QStringList{"backup", "sub/b.txt"});
    ASSERT_FALSE(snap->result.isError) << snap->result.message.toStdString();
    const QString copy = appDir + "/backup/" + snap->name + "/prog";
    EXPECT_EQ(fileBytes(copy + "/a.txt"), QByteArray("original a"));
    EXPECT_FALSE(QFile::exists(copy + "/sub/b.txt"));
    EXPECT_FALSE(QDir(copy + "/backup").exists()) << "the backup copied itself";

    ASSERT_TRUE(putFile(appDir + "/a.txt", "changed a"));
    ASSERT_TRUE(putFile(appDir + "/sub/b.txt", "changed b"));
    // Uses the same exclusions as the snapshot. The snapshot holds no copy of sub/b.txt, so the
    // restore has nothing to put back there and must leave the file alone.
    const Result r = updater->restoreNow(snap, QStringList{"backup", "sub/b.txt"});
    EXPECT_FALSE(r.isError) << r.message.toStdString();
    EXPECT_EQ(snap->restoreCount, 1);
    EXPECT_EQ(fileBytes(appDir + "/a.txt"), QByteArray("original a"));
    EXPECT_EQ(fileBytes(appDir + "/sub/b.txt"), QByteArray("changed b")); // excluded, left alone
    // Cancelling is allowed again once the restore has copied.
    EXPECT_TRUE(progress->cancelEnabled);
}

TEST_F(UpdateRunTest, RestoreOfAMissingSnapshotFails)
{
    make();
    Ref<BackupSnapshot> snap(new BackupSnapshot);
    snap->name = "00000000000000000";
    const Result r = updater->restoreNow(snap, QStringList{"backup"});
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.message, QString("application couldn't extract backup archive"));
    // A restore that found nothing to copy doesn't count as one.
    EXPECT_EQ(snap->restoreCount, 0);
}

// The install passes: which packages are attempted, how the run ends.
TEST_F(UpdateRunTest, InstallPassesRestoreAndRetry)
{
    struct Case {
        const char* name;
        int count;
        // attempt counts from 0 across all passes, while index is the place in the list. Both are
        // needed to let a package succeed in the first pass and fail in the retry.
        std::function<Result(int attempt, int index, Ref<Update>)> outcome;
        QList<int> attempts;
        bool isError;
        QString message;
        // Entries from before a restore are kept, so a package installed in both passes is listed
        // twice.
        QList<Version> installed;
        QList<Version> failed;
        Version newVersion;
        int restores;
        bool runExe;
    };
    const Result ok;
    const Result bad(true, 0, "broken package");
    // When a package fails, the snapshot is restored and only the packages before it are tried
    // again. "B fails, A again" goes 0 good, 1 bad, restore, 0 good: C is never tried, and the run
    // succeeds at 1.0.1 although 1.0.2 failed. If A itself fails there is nothing to retry, and
    // the run ends in error after one restore. If A fails in the retry (attempt 2), a second
    // restore follows and the message is a different one.
    const Case cases[] = {
        {"all succeed",
         3,
         [&](int, int, Ref<Update>) { return ok; },
         {0, 1, 2},
         false,
         "",
         {Version(1, 0, 1), Version(1, 0, 2), Version(1, 0, 3)},
         {},
         Version(1, 0, 3),
         0,
         false},
        {"B fails, A again",
         3,
         [&](int, int i, Ref<Update>) { return i == 1 ? bad : ok; },
         {0, 1, 0},
         false,
         "",
         {Version(1, 0, 1), Version(1, 0, 1)},
         {Version(1, 0, 2)},
         Version(1, 0, 1),
         1,
         false},
        {"A fails",
         2,
         [&](int, int i, Ref<Update>) { return i == 0 ? bad : ok; },
         {0},
         true,
         "Updates installation failed.",
         {},
         {Version(1, 0, 1)},
         Version(1, 0, 0),
         1,
         false},
        {"B fails, then A in the retry",
         3,
         [&](int attempt, int i, Ref<Update>) { return (i == 1 || attempt == 2) ? bad : ok; },
         {0, 1, 0},
         true,
         "failed to install updates.",
         {Version(1, 0, 1)},
         {Version(1, 0, 2), Version(1, 0, 1)},
         Version(1, 0, 0),
         2,
         false},
        {"A runs a file",
         2,
         [&](int, int i, Ref<Update> u) {
             // The flag is set during the installation itself. It ends the pass there: B is not
             // attempted, yet the run counts as a success and reports runExe.
             if (i == 0)
                 u->runFileAfterExit = true;
             return ok;
         },
         {0},
         false,
         "",
         {Version(1, 0, 1)},
         {},
         Version(1, 0, 1),
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete updater;
        // Cleared at once because a failing ASSERT below returns from the test before make() runs,
        // and TearDown would then delete the same updater twice.
        updater = nullptr;
        run = RunLog();
        // The cases share the settings, and a successful run raises this version; the first case
        // leaves it at 1.0.3.
        settings->version = Version(1, 0, 0);
        ASSERT_TRUE(putFile(appDir + "/a.txt", "original a"));
        make();
        updater->setList(updates(c.count));
        // Each package needs an entry, even an empty one, or the run would end at the exclusions
        // before installing anything.
        for (int i = 0; i < c.count; ++i)
            updater->exclusionsOf[i] = QStringList();
        int attempt = 0;
        updater->onInstall = [&](int index, Ref<Update> u) {
            // Every installation changes the folder, so a restore must show.
            putFile(appDir + "/a.txt", "installed");
            return c.outcome(attempt++, index, u);
        };
        updater->runInstall();
        ASSERT_EQ(run.finished.size(), 1);
        const UpdateResult& r = run.finished[0];
        EXPECT_EQ(updater->attempts, c.attempts);
        EXPECT_EQ(r.result.isError, c.isError);
        EXPECT_EQ(r.result.message, c.message);
        EXPECT_FALSE(r.canceled);
        EXPECT_EQ(r.installedUpdates, c.installed);
        EXPECT_EQ(r.failedUpdates, c.failed);
        // A failed run's newVersion is left unchecked, but the settings must be back at 1.0.0 in
        // that case too.
        if (!c.isError) {
            EXPECT_EQ(r.newVersion, c.newVersion);
        }
        EXPECT_EQ(settings->version, c.newVersion);
        // The newest version on offer, whether or not it was installed.
        EXPECT_EQ(r.latestVersion, Version(1, 0, c.count));
        EXPECT_EQ(r.runExe, c.runExe);
        ASSERT_TRUE(updater->backup().get());
        EXPECT_EQ(updater->backup()->restoreCount, c.restores);
        const bool retried = run.desc.contains(QStringLiteral("إعادة محاولة التركيب .."));
        // A retry shows as a third attempt that goes back to index 0 after a restore. value()
        // gives -1 for shorter lists, so "A fails" with {0} expects no retry text, and neither
        // does {0, 1, 2} with no restores.
        EXPECT_EQ(retried, c.attempts.size() > 1 && c.restores > 0 && c.attempts.value(2, -1) == 0);
        if (c.isError) {
            EXPECT_EQ(fileBytes(appDir + "/a.txt"), QByteArray("original a")) << "the snapshot was not restored";
        }
    }
}

TEST_F(UpdateRunTest, CancelDuringBackupEndsAsCancelledErrorWithoutInstalling)
{
    ASSERT_TRUE(putFile(appDir + "/c.txt", "third file"));
    make();
    updater->setList(updates(1));
    updater->exclusionsOf[0] = QStringList();
    // Cancels at the moment the backup announces itself, which is after the run has begun but
    // before any package is attempted.
    QObject::connect(progress, &OperationProgress::descAdded, [this](const QString& t) {
        if (t.startsWith(QStringLiteral("أخذ نسخة احتياطية")))
            progress->requestCancel();
    });
    updater->runInstall();
    ASSERT_EQ(run.finished.size(), 1);
    // A cancel during the backup sets both flags, unlike one after an installation, which ends
    // without an error.
    EXPECT_TRUE(run.finished[0].result.isError);
    EXPECT_TRUE(run.finished[0].canceled);
    EXPECT_EQ(run.finished[0].result.message, QString("operation canceled."));
    EXPECT_TRUE(updater->attempts.isEmpty());
    EXPECT_TRUE(run.desc.endsWith(QStringLiteral("تم إلغاء عملية التحديث.\r\n")));
}

TEST_F(UpdateRunTest, CancelAfterAnInstallationRestoresAndEndsCancelled)
{
    make();
    updater->setList(updates(2));
    updater->exclusionsOf = {{0, {}}, {1, {}}};
    updater->onInstall = [this](int, Ref<Update>) {
        putFile(appDir + "/a.txt", "installed");
        // The installation still returns success; the run has to notice the request before it goes
        // on to the second package.
        progress->requestCancel();
        return Result();
    };
    updater->runInstall();
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_FALSE(run.finished[0].result.isError);
    EXPECT_TRUE(run.finished[0].canceled);
    EXPECT_EQ(updater->attempts, QList<int>{0});
    EXPECT_EQ(fileBytes(appDir + "/a.txt"), QByteArray("original a"));
    // The first package did install, but undoing it must undo the version as well.
    EXPECT_EQ(settings->version, Version(1, 0, 0));
}

TEST_F(UpdateRunTest, CancelIsRefusedWhileARestoreCopies)
{
    make();
    const Ref<BackupSnapshot> snap = updater->snapshotNow(QStringList{"backup"});
    ASSERT_FALSE(snap->result.isError);
    bool sawDisabled = false;
    QObject::connect(progress, &OperationProgress::descAdded, [&](const QString& t) {
        if (t.startsWith(QStringLiteral("استعادة"))) {
            // Sampled when the restore announces itself. If that text never came, the flag would
            // stay false and the test would fail.
            sawDisabled = !progress->cancelEnabled;
            progress->requestCancel();
        }
    });
    const Result r = updater->restoreNow(snap, QStringList{"backup"});
    EXPECT_TRUE(sawDisabled);
    // The request is dropped, not kept for later, so it can't cancel the run once the restore is
    // over.
    EXPECT_FALSE(progress->cancelRequested);
    EXPECT_FALSE(r.isError);
}

TEST_F(UpdateRunTest, ListingAndDownloadEndings)
{
    {
        // The blocks below reuse this updater and only reset the log.
        make();
        updater->listArrived({});
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_FALSE(run.finished[0].result.isError);
        EXPECT_FALSE(run.finished[0].canceled);
        EXPECT_EQ(run.finished[0].latestVersion, Version());
        EXPECT_TRUE(run.desc.endsWith(QStringLiteral("لا توجد تحديثات جديدة.\r\n")));
    }
    {
        run = RunLog();
        updater->listFailed();
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_TRUE(run.finished[0].result.isError);
        EXPECT_EQ(run.finished[0].result.message, QString("failed to retrieve available updates from the server."));
    }
    {
        run = RunLog();
        const Result r(true, 0, "md5 mismatch");
        updater->packageFailed(r);
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_EQ(run.finished[0].result.message, r.message);
        EXPECT_FALSE(run.finished[0].canceled);
    }
    {
        run = RunLog();
        // The request stays set across both endings below, and a cancel outranks the failure:
        // neither reports an error. This block has to be last, since earlier ones expect canceled
        // to be false.
        progress->requestCancel();
        updater->listFailed();
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_FALSE(run.finished[0].result.isError);
        EXPECT_TRUE(run.finished[0].canceled);
        run = RunLog();
        updater->packageFailed(Result(true, 0, "x"));
        ASSERT_EQ(run.finished.size(), 1);
        EXPECT_FALSE(run.finished[0].result.isError);
        EXPECT_TRUE(run.finished[0].canceled);
    }
}

TEST_F(UpdateRunTest, AllPackagesAlreadyDownloadedGoStraightToInstalling)
{
    make();
    updater->exclusionsOf = {{0, {}}, {1, {}}};
    // No server is running here, and the run is already finished when this call returns, so
    // nothing was downloaded.
    updater->listArrived(updates(2, true));
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_EQ(updater->attempts, (QList<int>{0, 1}));
    EXPECT_FALSE(run.finished[0].result.isError);
    EXPECT_EQ(run.finished[0].newVersion, Version(1, 0, 2));
    // The locale's digits, whatever they are, for the count of packages.
    EXPECT_TRUE(run.desc.contains(QStringLiteral("تحميل التحديثات (%L1 تحديثًا) ..").arg(2)));
}

// A whole run from the start: the probe through the test server, then a
// list request the server refuses.
TEST_F(UpdateRunTest, StartProbesWithCancelRefusedThenListsAndFails)
{
    // A proxy set in the environment must not come between the run and the local server.
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    UpdateServer server;
    ASSERT_TRUE(server.listen());
    // The probe has to succeed, or the run would not get as far as the list request that is
    // refused below.
    server.setPingResponse({200, UpdateServer::pingOk(), "text/plain", false});
    server.setHandler("/update.aspx", [](const UpdateServer::Request&) {
        UpdateServer::Response r;
        r.status = 500;
        return r;
    });
    qputenv("ZVN_UPDATE_BASE", server.baseAddress().toUtf8());
    settings->updateUrl = server.baseAddress() + "/update.aspx";
    make();
    updater->startSoftwareUpdate(progress);
    // Checked before any events are processed, while the probe is still pending.
    EXPECT_FALSE(progress->cancelEnabled);
    progress->requestCancel();
    EXPECT_FALSE(progress->cancelRequested) << "cancel accepted during the probe";

    QElapsedTimer t;
    t.start();
    // Stops at the first result or after 20 seconds; a timeout then shows as an empty list in the
    // size check.
    while (run.finished.isEmpty() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Removed before the assertion, which returns early on failure and would leave the address set
    // for later tests.
    qunsetenv("ZVN_UPDATE_BASE");
    ASSERT_EQ(run.finished.size(), 1);
    EXPECT_TRUE(progress->cancelEnabled);
    EXPECT_TRUE(run.finished[0].result.isError);
    EXPECT_EQ(run.finished[0].result.message, QString("failed to retrieve available updates from the server."));
    EXPECT_EQ(run.finished[0].oldVersion, Version(1, 0, 0));
    EXPECT_EQ(run.finished[0].newVersion, Version(1, 0, 0));
    EXPECT_TRUE(run.desc.startsWith(QStringLiteral("التعرف على إعدادات الانترنت ..\r\n\r\n")));
    EXPECT_TRUE(run.desc.contains(QStringLiteral("بدء تحديث الموسوعة\r\n")));
}

} // namespace
