/*
 * Runs an update from the proxy check through listing, downloading, checking, backup and
 * installation, and reports the outcome through updateFinished. The download half is driven by
 * signals: each finished file leads to the next request, and the last one leads straight into
 * installUpdates(). The installation works against one snapshot taken before the first change,
 * with a journal on disk that names it, so a failed or cancelled run can go back to the old
 * program folder. Between the steps the run's state lives in progress, availableUpdates,
 * currentDownload, snapshot and result.
 */
#include "updater/run/updater.h"

#include "client/proxychecker.h"
#include "core/log.h"
#include "updater/fs/filesystemutils.h"
#include "updater/fs/treesnapshot.h"
#include "updater/install/updateinstaller.h"
#include "updater/protocol/trans.h"
#include "updater/run/installjournal.h"
#include "updater/settings/updaterfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kCancelledUpdate = QStringLiteral("تم إلغاء التحديث.");
const QString kCancelledRun = QStringLiteral("تم إلغاء عملية التحديث.");
const QString kFailed = QStringLiteral("فشلت عملية التحديث.");
const QString kDone = QStringLiteral("تم.");

// Meant for progress lines: %L1 follows the default locale, so the text can differ from
// versionString(), which endJournal() records.
QString shown(const Version& v)
{
    return QStringLiteral("%L1.%L2.%L3").arg(v.major).arg(v.minor).arg(v.build);
}
} // namespace

Updater::Updater(Ref<UpdateSettings> s, QObject* parent) : QObject(parent), settings(s)
{
    QDir().mkpath(settings->appDir + QLatin1Char('/') + settings->backupDir);
    QDir().mkpath(settings->appDir + QLatin1Char('/') + settings->tempDir);
    QDir().mkpath(settings->appDir + QLatin1Char('/') + settings->downloadsDir);

    trans = new Trans(settings, this);
    // Same thread: each slot runs inside the emitting call of trans.
    connect(trans, &Trans::availableUpdatesDownloadSuccess, this, &Updater::availableUpdatesDownloadSuccess,
            Qt::DirectConnection);
    connect(trans, &Trans::availableUpdatesDownloadFailed, this, &Updater::availableUpdatesDownloadFailed,
            Qt::DirectConnection);
    // The handler for the last file starts the installation, so with a direct connection the
    // emitting call in trans returns only after installUpdates() has returned.
    connect(trans, &Trans::updateFileDownloadSuccess, this, &Updater::updateFileDownloadSuccess, Qt::DirectConnection);
    connect(trans, &Trans::updateFileDownloadFailed, this, &Updater::updateFileDownloadFailed, Qt::DirectConnection);
}

Updater::~Updater() = default;

// Both flags are needed: a request that stands while cancelEnabled is false does not count.
// Without a progress object the answer is false.
bool Updater::cancelled() const
{
    // Read afresh each time: the window's cancel click lands during progress signals.
    return progress && progress->cancelRequested && progress->cancelEnabled;
}

// This helper and those down to enableCancel() do nothing when progress is null, so a run can go
// on without a progress object.
void Updater::line(const QString& t)
{
    if (progress)
        progress->addDescriptionLine(t);
}

void Updater::lineBreak()
{
    if (progress)
        progress->addNewLine();
}

void Updater::text(const QString& t)
{
    if (progress)
        progress->addDescription(t);
}

void Updater::setProgress(qint32 percent)
{
    if (progress)
        progress->reportProgress(percent, QString());
}

void Updater::caption(const QString& t)
{
    if (progress)
        progress->reportCaption(t);
}

void Updater::disableCancel()
{
    if (progress)
        progress->disableCancel();
}

void Updater::enableCancel()
{
    if (progress)
        progress->enableCancel();
}

// Only starts the proxy check; the run continues in proxyCheckFinished(), which also turns
// cancelling back on. No step in between looks at cancelled().
void Updater::startSoftwareUpdate(QPointer<OperationProgress> p)
{
    progress = p;
    disableCancel();
    caption(QString());
    setProgress(0);
    line(QStringLiteral("التعرف على إعدادات الانترنت .."));
    lineBreak();
    if (progress)
        emit progress->busyIndicatorProgress();

    auto* checker = new ProxyChecker(this, updaterProxyCheckerOptions());
    connect(checker, &ProxyChecker::checkFinished, this, &Updater::proxyCheckFinished);
    checker->start();
}

// The checker's flag is not used: the run goes on to ask for the update list whatever the check
// reports.
void Updater::proxyCheckFinished(bool)
{
    enableCancel();
    doSoftwareUpdate();
}

void Updater::doSoftwareUpdate()
{
    running = true;
    line(QStringLiteral("بدء تحديث الموسوعة"));
    caption(QString());
    setProgress(0);
    // Both start at the installed version, so a run that ends before anything is installed reports
    // old and new as equal.
    result.oldVersion = settings->version;
    result.newVersion = settings->version;
    // Drops the list of an earlier run before asking again, so a failed request leaves no old list
    // behind.
    availableUpdates = Ref<AvailableUpdates>();
    trans->requestAvailableUpdates(progress);
}

void Updater::availableUpdatesDownloadSuccess(Ref<AvailableUpdates> list)
{
    availableUpdates = list;
    if (availableUpdates.get() && !availableUpdates->updates.isEmpty()) {
        // Never backwards: each listed update must be newer than what comes
        // before it, so a stale or hostile list costs no download.
        Version previous = settings->version;
        // With 1.4.10 installed, the list 1.4.11, 1.4.12 passes, while 1.4.12, 1.4.11 is refused
        // at its second entry. A repeated version is refused too, since the comparison is strict.
        for (const Ref<Update>& u : availableUpdates->updates) {
            if (!(previous < u->version)) {
                refuse(QStringLiteral("التحديث %1 ليس أحدث من الإصدار %2؛ لن يتم تركيبه ولم يتغير شىء.")
                           .arg(shown(u->version), shown(previous)),
                       QStringLiteral("update is not newer than the installed version."));
                return;
            }
            previous = u->version;
        }
        startDownloadUpdates();
        return;
    }
    // A null or empty list is a normal ending: the result carries no error and the version stays
    // as it was.
    line(QStringLiteral("لا توجد تحديثات جديدة."));
    softwareUpdateFinished(Result(false, 0, QString()), false);
}

void Updater::availableUpdatesDownloadFailed()
{
    // A failure that arrives while a cancel request stands is reported as a cancelled run without
    // an error, not as a server failure.
    if (cancelled()) {
        line(kCancelledUpdate);
        setProgress(100);
        softwareUpdateFinished(Result(false, 0, QString()), true);
        return;
    }
    lineBreak();
    line(kFailed);
    softwareUpdateFinished(Result(true, 0, QStringLiteral("failed to retrieve available updates from the server.")),
                           false);
}

void Updater::startDownloadUpdates()
{
    const QList<Ref<Update>>& list = availableUpdates->updates;
    lineBreak();
    line(QStringLiteral("تحميل التحديثات (%L1 تحديثًا) ..").arg(list.size()));
    caption(QStringLiteral("التحميل:"));
    setProgress(0);
    if (cancelled()) {
        line(kCancelledUpdate);
        setProgress(100);
        softwareUpdateFinished(Result(false, 0, QString()), true);
        return;
    }
    // Requests at most one file and returns; updateFileDownloadSuccess() asks for the rest. The
    // index is a member because that handler must know which update has just arrived. If the first
    // of three updates is already downloaded, the loop stops at index 1. It runs to its end only
    // when no file is left to fetch.
    for (currentDownload = 0; currentDownload < list.size(); ++currentDownload) {
        if (list[currentDownload]->downloaded)
            continue;
        if (!trans->requestUpdateFile(list[currentDownload], progress)) {
            line(kFailed);
            setProgress(0);
            softwareUpdateFinished(Result(true, 0, QStringLiteral("failed to complete updates download.")), false);
        }
        return;
    }
    lineBreak();
    line(QStringLiteral("تم استكمال تحميل التحديثات"));
    setProgress(100);
    if (cancelled()) {
        lineBreak();
        line(kCancelledUpdate);
        softwareUpdateFinished(Result(false, 0, QString()), true);
        return;
    }
    installUpdates();
}

void Updater::updateFileDownloadSuccess(Result)
{
    setProgress(0);
    // Checked before the file is marked, so a cancel here leaves the update's downloaded flag as
    // it was and requests no further file.
    if (cancelled()) {
        lineBreak();
        line(kCancelledUpdate);
        softwareUpdateFinished(Result(false, 0, QString()), true);
        return;
    }
    const QList<Ref<Update>>& list = availableUpdates->updates;
    if (currentDownload >= 0 && currentDownload < list.size())
        list[currentDownload]->downloaded = true;
    // Skips the file just marked and any that were there already. With three updates of which the
    // third was present, finishing index 1 moves the index to 3, and the installation starts.
    while (currentDownload < list.size() && list[currentDownload]->downloaded)
        ++currentDownload;
    if (currentDownload < list.size()) {
        if (!trans->requestUpdateFile(list[currentDownload], progress)) {
            lineBreak();
            line(kFailed);
            softwareUpdateFinished(Result(true, 0, QStringLiteral("failed to complete updates download.")), false);
        }
        return;
    }
    lineBreak();
    line(QStringLiteral("تم استكمال تحميل التحديثات."));
    setProgress(100);
    installUpdates();
}

void Updater::updateFileDownloadFailed(Result r)
{
    lineBreak();
    if (cancelled()) {
        line(kCancelledUpdate);
        softwareUpdateFinished(Result(false, 0, QString()), true);
        return;
    }
    line(kFailed);
    softwareUpdateFinished(r, false);
}

// Ends the run before any package is installed. The first text goes to the progress lines, the
// second to the log and the result. Callers must return at once, because updateFinished has been
// emitted by then.
void Updater::refuse(const QString& why, const QString& message)
{
    writeLog(QStringLiteral("[Updater] refused: %1").arg(message));
    lineBreak();
    line(why);
    line(kFailed);
    softwareUpdateFinished(Result(true, 0, message), false);
}

// Checks the whole list before the first installation, so one bad package at the end also stops
// the good ones ahead of it. The order rule applied to the listing is applied again here, to the
// versions read from the packages themselves. On false, refuse() has already finished the run and
// the caller only has to return.
bool Updater::verifyPackages()
{
    Version previous = settings->version;
    for (const Ref<Update>& u : availableUpdates->updates) {
        Version inside;
        switch (readPackageVersion(u, inside)) {
        case UpdateInstaller::PackageVersion::Found:
            break;
        case UpdateInstaller::PackageVersion::Damaged:
            refuse(
                QStringLiteral("ملف التحديث %1 غير موقع أو تالف؛ لن يتم تركيبه ولم يتغير شىء.").arg(shown(u->version)),
                QStringLiteral("update package is corrupted."));
            return false;
        case UpdateInstaller::PackageVersion::Unclear:
            refuse(QStringLiteral("ملف التحديث %1 لا يحدد إصدارًا واحدًا؛ لن يتم تركيبه ولم يتغير شىء.")
                       .arg(shown(u->version)),
                   QStringLiteral("package names no single version."));
            return false;
        }
        // The listing cannot relabel a package: what is installed and
        // recorded is the version signed into it.
        if (inside != u->version) {
            refuse(QStringLiteral("ملف التحديث يحمل الإصدار %1 والقائمة تعلن الإصدار %2؛ لن يتم تركيبه ولم يتغير شىء.")
                       .arg(shown(inside), shown(u->version)),
                   QStringLiteral("listed version differs from the package's."));
            return false;
        }
        if (!(previous < inside)) {
            refuse(QStringLiteral("التحديث %1 ليس أحدث من الإصدار %2؛ لن يتم تركيبه ولم يتغير شىء.")
                       .arg(shown(inside), shown(previous)),
                   QStringLiteral("update is not newer than the installed version."));
            return false;
        }
        previous = inside;
    }
    return true;
}

UpdateInstaller::PackageVersion Updater::readPackageVersion(Ref<Update> update, Version& out)
{
    return UpdateInstaller::readPackageVersion(update, out);
}

// The level above the copied program folder, so removing it takes the copy along. It dereferences
// snapshot, which must be set first.
QString Updater::snapshotFolder() const
{
    return settings->appDir + QLatin1Char('/') + settings->backupDir + QLatin1Char('/') + snapshot->name;
}

void Updater::dropSnapshot()
{
    // An empty name would make the path the backup folder itself, and removing that would delete
    // every snapshot in it.
    if (snapshot.get() && !snapshot->name.isEmpty())
        TreeSnapshot::removeTree(snapshotFolder());
}

// Closes the journal either after a completed installation or, with false, after the snapshot has
// been restored. Calling it with false before the restore would throw away the only copy of the
// old files.
bool Updater::endJournal(bool complete)
{
    if (complete && !UpdaterFolder(settings->appDir).writeVersionFile(settings->version.versionString()))
        return false; // the journal stays: the next start puts the old version back whole
    // The journal goes before the snapshot it names. In the other order, a kill in between would
    // leave a journal that points at nothing and can only be set aside.
    if (!installjournal::remove(settings->appDir))
        return false;
    if (!complete)
        dropSnapshot();
    return true;
}

void Updater::installUpdates()
{
    lineBreak();
    line(QStringLiteral("تركيب التحديثات المحملة .."));
    caption(QStringLiteral("التركيب:"));
    setProgress(0);

    if (!verifyPackages())
        return;

    QStringList exclusions;
    if (!collectBackupExclusions(exclusions)) {
        lineBreak();
        line(kFailed);
        softwareUpdateFinished(Result(true, 0, QString()), false);
        return;
    }

    // The same list serves the snapshot, the journal and each restore. A path left out of the copy
    // but not out of the restore would look like something the update added and be removed; for
    // the journal that would happen in the middle of the restore it protects.
    exclusions << installjournal::fileName();
    snapshot = takeBackupSnapshot(exclusions);
    if (snapshot->result.isError) {
        // A partial snapshot only keeps the disk full.
        dropSnapshot();
        lineBreak();
        // Read once and kept, so the lines shown and the result reported agree even if the request
        // changes while progress is updated.
        const bool wasCancelled = cancelled();
        if (!wasCancelled)
            line(TransDiskFullText());
        line(wasCancelled ? kCancelledRun : kFailed);
        softwareUpdateFinished(snapshot->result, wasCancelled);
        return;
    }
    installjournal::Entry journal;
    // cleanPath drops a trailing slash, without which fileName() would be empty. For a program
    // folder /opt/app, backup folder "backup" and snapshot name N, the journal records
    // backup/N/app, the same place takeBackupSnapshot() copied to.
    const QString appName = QFileInfo(QDir::cleanPath(settings->appDir)).fileName();
    journal.snapshot = settings->backupDir + QLatin1Char('/') + snapshot->name + QLatin1Char('/') + appName;
    journal.exclusions = exclusions;
    // The journal has to be in place before the first installUpdate(). If it cannot be written,
    // the program is still untouched and dropping the snapshot is enough.
    if (!installjournal::write(settings->appDir, journal, settings->appDir + QLatin1Char('/') + settings->backupDir)) {
        dropSnapshot();
        lineBreak();
        line(TransDiskFullText());
        line(kFailed);
        softwareUpdateFinished(Result(true, 0, QStringLiteral("the install journal cannot be written.")), false);
        return;
    }

    const QList<Ref<Update>> list = availableUpdates->updates;
    const int count = list.size();
    // last() needs a non-empty list, which availableUpdatesDownloadSuccess() checks before any
    // download starts. As versions rise strictly, this is the newest one offered, whether or not
    // it gets installed.
    result.latestVersion = list.last()->version;
    int i = 0;
    // Index of the last update that installed in the first pass, or -1 when none did. In the
    // second pass it marks where to stop.
    int lastGood = -1;
    bool retrying = false;

    // At most two passes. If the third of three updates fails, lastGood is 1: the restore undoes
    // all of them, the second pass installs indexes 0 and 1 again, and the loop ends when i
    // reaches 2. The version reached is then that of list[1].
    for (;;) {
        const Result r = installUpdate(list[i]);
        if (r.isError) {
            result.failedUpdates.append(list[i]->version);
            // The only snapshot dates from before the first update, so this also undoes the
            // updates that had succeeded.
            const Result rr = restoreBackup(snapshot, exclusions);
            // No endJournal() on this path: journal and snapshot stay, so that
            // installjournal::restore() can try again later.
            if (rr.isError) {
                lineBreak();
                if (cancelled()) {
                    line(kCancelledRun);
                    softwareUpdateFinished(Result(false, 0, QString()), true);
                } else {
                    line(kFailed);
                    softwareUpdateFinished(Result(true, 0, QStringLiteral("failed to restore a backup.")), false);
                }
                return;
            }
            // An update that worked in the first pass has now failed, so there is no third
            // attempt. The folder is already back at the snapshot, and journal and snapshot can
            // go.
            if (retrying && i <= lastGood) {
                endJournal(false);
                lineBreak();
                line(kFailed);
                softwareUpdateFinished(Result(true, 0, QStringLiteral("failed to install updates.")), false);
                return;
            }
            if (lastGood != -1) {
                lineBreak();
                line(QStringLiteral("إعادة محاولة التركيب .."));
            }
            retrying = true;
            i = 0;
            // The very first update failed, so there is nothing to install again; the failure is
            // reported below the loop.
            if (lastGood == -1) {
                endJournal(false);
                break;
            }
            continue;
        }

        result.installedUpdates.append(list[i]->version);
        setProgress(0);
        // A cancel seen here undoes the whole run, including the update that has just succeeded
        // and those before it.
        if (cancelled()) {
            lineBreak();
            line(QStringLiteral("إلغاء التغييرات المنشأة بالتحديث .."));
            const Result rr = restoreBackup(snapshot, exclusions);
            if (rr.isError) {
                lineBreak();
                line(QStringLiteral("فشلت عملية التحديث لخطأ أثناء استعادة النسخة الاحتياطية."));
                softwareUpdateFinished(Result(true, 0, QStringLiteral("failed to restore a backup.")), false);
            } else {
                endJournal(false);
                line(kCancelledRun);
                softwareUpdateFinished(Result(false, 0, QString()), true);
            }
            return;
        }
        // Kept fixed during the second pass; lowering it to the current index would end that pass
        // after its first update.
        if (!retrying)
            lastGood = i;
        // Updates further down the list are not installed in this run.
        if (list[i]->runFileAfterExit) {
            line(QStringLiteral("سيتم الخروج وتركيب ملف التحديث الذى تم تحميله."));
            result.runExe = true;
            break;
        }
        ++i;
        if (i == count || (retrying && i > lastGood))
            break;
    }

    // Here the old files are already restored and endJournal(false) has been called, so only the
    // report remains.
    if (lastGood == -1) {
        line(QStringLiteral("فشلت عملية التحديث لفشل تركيب التحديثات."));
        softwareUpdateFinished(Result(true, 0, QStringLiteral("Updates installation failed.")), false);
        return;
    }
    // Must be set before endJournal(true), which writes this value to the version file.
    settings->version = list[lastGood]->version;
    result.newVersion = list[lastGood]->version;
    // The new files are in place, but the run still counts as failed: the journal is still there,
    // and restoring from it brings the old files back.
    if (!endJournal(true)) {
        lineBreak();
        line(QStringLiteral("فشلت عملية تسجيل الإصدار الحالى للبرنامج"));
        line(TransDiskFullText());
        softwareUpdateFinished(Result(true, 0, QStringLiteral("the version reached cannot be recorded.")), false);
        return;
    }
    lineBreak();
    line(QStringLiteral("تمت عملية التحديث بنجاح."));
    setProgress(100);
    softwareUpdateFinished(Result(false, 0, QString()), false);
}

bool Updater::readPackageExclusions(Ref<Update> update, QStringList& out)
{
    return UpdateInstaller::readPackageExclusions(update, out);
}

// Keeps only the paths that every package excludes, then adds those from the settings. If one
// package lists data and logs and another logs and cache, only logs is left out on their account;
// data and cache stay in the snapshot. On failure out is not touched.
bool Updater::collectBackupExclusions(QStringList& out)
{
    text(QStringLiteral("فحص قائمة الاستبعاد للتحديثات المحملة .. "));
    QStringList acc;
    // Tells "no package read yet" from "nothing in common". Starting from an empty list without
    // this flag would always end with an empty list.
    bool first = true;
    const QList<Ref<Update>> list = availableUpdates.get() ? availableUpdates->updates : QList<Ref<Update>>();
    for (const Ref<Update>& update : list) {
        QStringList pkg;
        if (!readPackageExclusions(update, pkg)) {
            line(QStringLiteral("فشلت عملية فحص قائمة الاستبعاد للتحديثات المحملة."));
            return false;
        }
        if (first) {
            acc = pkg;
            first = false;
            continue;
        }
        // Runs backwards because removeAt() shifts the later entries down; going forwards would
        // skip the one after each removal.
        for (int k = acc.size() - 1; k >= 0; --k) {
            if (!pkg.contains(acc[k], Qt::CaseSensitive))
                acc.removeAt(k);
        }
    }
    // Added after the comparison, so these apply even if no package lists them.
    acc += settings->backupExclusions;
    line(kDone);
    out = acc;
    return true;
}

// Returns an object on failure too, with the error in its result. The target lies inside the
// folder being copied, so the snapshot has to leave the backup folder out.
Ref<BackupSnapshot> Updater::takeBackupSnapshot(QStringList exclusions)
{
    text(QStringLiteral("أخذ نسخة احتياطية من البيانات .. "));
    Ref<BackupSnapshot> snap(new BackupSnapshot);
    snap->name = BackupSnapshot::nameFor(QDateTime::currentDateTime());
    snap->settings = settings;
    snap->restoreCount = 0;

    const QString appName = QFileInfo(QDir::cleanPath(settings->appDir)).fileName();
    const QString target = settings->appDir + QLatin1Char('/') + settings->backupDir + QLatin1Char('/') + snap->name
                           + QLatin1Char('/') + appName;
    snapshot = snap; // so a failure can drop what was copied
    const bool ok = TreeSnapshot::take(settings->appDir, target, exclusions, progress);
    if (ok) {
        line(kDone);
        return snap;
    }
    lineBreak();
    // A cancelled copy is as incomplete as a failed one, so both give an error result;
    // installUpdates() tells them apart through cancelled().
    if (cancelled()) {
        line(QStringLiteral("تم إلغاء عملية النسخ الاحتياطى"));
        snap->result = Result(true, 0, QStringLiteral("operation canceled."));
    } else {
        line(QStringLiteral("فشلت عملية النسخ الاحتياطى"));
        snap->result = Result(true, 0, QStringLiteral("Error while creating data archive."));
    }
    return snap;
}

Result Updater::restoreBackup(Ref<BackupSnapshot> snap, QStringList exclusions)
{
    // Cancelling is turned off while files are put back, since a restore broken off halfway would
    // leave a mix of old and new files.
    disableCancel();
    text(QStringLiteral("استعادة النسخة الإحتياطية للبيانات .. "));
    QString appDir = QDir::cleanPath(settings->appDir);
    const QFileInfo appInfo(appDir);
    const QString source = settings->appDir + QLatin1Char('/') + settings->backupDir + QLatin1Char('/') + snap->name
                           + QLatin1Char('/') + appInfo.fileName();
    const QString target = appInfo.absolutePath();
    // A copy of a folder that is not there "succeeds" with nothing copied;
    // a lost snapshot must not pass for a restored program folder. What the
    // update added goes first, so the folder ends as the snapshot had it.
    Q_UNUSED(target);
    // Each file goes beside its target and is renamed into place, so a kill
    // here leaves a journal and a restore that can simply run again.
    const bool ok = QFileInfo(source).isDir() && TreeSnapshot::restore(source, appDir, exclusions, progress);
    enableCancel();
    if (ok) {
        // installUpdates() counts on the snapshot outliving a restore: a failure or cancel in the
        // second pass restores from it again.
        snap->restoreCount += 1;
        line(kDone);
        return Result(false, 0, QString());
    }
    lineBreak();
    if (cancelled()) {
        line(QStringLiteral("تم إلغاء عملية استرجاع النسخ الاحتياطى."));
        return Result(true, 0, QStringLiteral("operation canceled."));
    }
    line(QStringLiteral("فشلت عملية استرجاع النسخ الاحتياطى."));
    return Result(true, 0, QStringLiteral("application couldn't extract backup archive"));
}

Result Updater::installUpdate(Ref<Update> update)
{
    return UpdateInstaller::install(update, progress);
}

// Endings of the run come through here, and callers do nothing more with the run afterwards. A
// cancelled run whose result carries no error is logged as "ok"; the canceled flag tells it from a
// success.
void Updater::softwareUpdateFinished(Result r, bool canceled)
{
    writeLog(QStringLiteral("[Updater] update run finished: %1").arg(r.isError ? r.message : QStringLiteral("ok")));
    result.result = r;
    result.canceled = canceled;
    emit updateFinished(result);
}

void Updater::softwareUpdateFinished(Result r)
{
    softwareUpdateFinished(r, false);
}
