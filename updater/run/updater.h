#pragma once
// One update run of ZVNU: proxy probe, list of updates, downloads in list
// order, backup snapshot, installation with restore and retry, outcome.
#include "core/ref.h"
#include "updater/install/updateinstaller.h"
#include "storage/archive/operationprogress.h"
#include "updater/records/updaterecords.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class Trans;

class Updater : public QObject {
    Q_OBJECT
public:
    Updater(Ref<UpdateSettings> settings, QObject* parent);
    ~Updater() override;

    bool collectBackupExclusions(QStringList& out);

signals:
    void updateFinished(UpdateResult result);
    void connectionTimeout();

public slots:
    void startSoftwareUpdate(QPointer<OperationProgress> progress);

protected slots:
    void doSoftwareUpdate();
    void startDownloadUpdates();
    // Virtual so a run can be driven without real packages.
    virtual Result installUpdate(Ref<Update> update);
    void installUpdates();
    Ref<BackupSnapshot> takeBackupSnapshot(QStringList exclusions);
    Result restoreBackup(Ref<BackupSnapshot> snapshot, QStringList exclusions);
    void availableUpdatesDownloadSuccess(Ref<AvailableUpdates> updates);
    void availableUpdatesDownloadFailed();
    void updateFileDownloadSuccess(Result result);
    void updateFileDownloadFailed(Result result);
    void softwareUpdateFinished(Result r, bool canceled);
    void softwareUpdateFinished(Result r);
    void proxyCheckFinished(bool ok);

protected:
    // One package's own exclusion list; virtual for the same reason.
    virtual bool readPackageExclusions(Ref<Update> update, QStringList& out);
    virtual UpdateInstaller::PackageVersion readPackageVersion(Ref<Update> update, Version& out);

    // Each package signed, carrying the version listed, each newer than the last.
    bool verifyPackages();
    // Ends the run with an error that changed nothing.
    void refuse(const QString& why, const QString& message);
    QString snapshotFolder() const;
    void dropSnapshot();
    // The last step of an install: the version recorded (when complete),
    // then the journal removed; a restored run drops its snapshot too.
    bool endJournal(bool complete);

    bool cancelled() const;
    void line(const QString& text);
    void lineBreak();
    void text(const QString& text);
    void setProgress(qint32 percent);
    void caption(const QString& text);
    void disableCancel();
    void enableCancel();

    Ref<BackupSnapshot> snapshot;
    UpdateResult result;
    Ref<UpdateSettings> settings;
    Ref<AvailableUpdates> availableUpdates;
    bool running = false;
    QPointer<OperationProgress> progress;
    Trans* trans = nullptr;
    qint32 currentDownload = 0;
};
