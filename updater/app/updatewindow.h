#pragma once
// The updater's only window: starts the update run at once, shows its log
// and progress, records the version reached and offers the error report.
#include "core/ref.h"
#include "storage/archive/operationprogress.h"
#include "client/controllerclient.h"
#include "updater/records/updaterecords.h"

#include <QMainWindow>
#include <QPointer>

namespace Ui {
class UpdateWindowClass;
}
class QMovie;
class Updater;

class UpdateWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit UpdateWindow(QWidget* parent = nullptr);
    ~UpdateWindow() override;

public slots:
    void updateFinished(UpdateResult result);

private slots:
    void on_pbSendReport_clicked();
    void on_btnClose_clicked();
    void startUpdate();
    void exitUpdate();
    void on_errorReportSendSuccess();
    void on_errorReportSendFailed();

private:
    // The progress object's side, connected to it where it is made; plain
    // functions, so the form's connection by name has nothing named
    // "progress" to look for and warn about.
    void on_progress_descAdded(QString text);
    void on_progress_progressCaptionChange(QString text);
    void on_progress_progressUpdate(qint32 percent, QString text);
    void on_progress_busyIndicatorProgress();
    void on_progress_cancelDisable();
    void on_progress_cancelEnable();

    bool readVersionInfo(QString& softwareID, QString& version);
    QStringList readBackupExclusions(const QString& name, bool* ok);
    QPointer<OperationProgress> newProgress();
    void quitSoon();
    // True when the folder is whole again and the run may start.
    bool restoreInterruptedInstall(const QString& appDir);
    // Shows status and leaves the window for its close button, no run begun.
    void endWithoutRun(const QString& status);

    Ui::UpdateWindowClass* form;
    QPointer<OperationProgress> progress;
    Updater* updater = nullptr;
    Ref<UpdateSettings> settings;
    ControllerClient controller;
    bool finished = false;
    QMovie* busyMovie = nullptr;
};
