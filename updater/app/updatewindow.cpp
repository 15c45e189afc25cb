#include "updater/app/updatewindow.h"

#include "ui_updatewindow.h"
#include "updater/app/errorreport.h"
#include "updater/protocol/trans.h"
#include "updater/run/installjournal.h"
#include "updater/run/updater.h"
#include "updater/settings/updaterfiles.h"
#include "storage/sql/sqlitedriver.h"
#include "core/log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMovie>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

UpdateWindow::UpdateWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint),
      form(new Ui::UpdateWindowClass)
{
    // The resources live in a static library: pull them in.
    Q_INIT_RESOURCE(zvnu);
    form->setupUi(this);

    if (!controller.init()) {
        qWarning("ZVNU: no controller to hand over to, closing");
        quitSoon();
        return;
    }
    zvn::sql::registerSqliteDriver();

    QFont statusFont = form->lblGeneralStatus->font();
    statusFont.setPointSize(statusFont.pointSize() + 4);
    form->lblGeneralStatus->setFont(statusFont);

    busyMovie = new QMovie(QStringLiteral(":/new/zvnu/Resources/indicator.gif"));
    form->lblBusyIndicator->setMovie(busyMovie);
    form->lblBusyIndicator->show();
    busyMovie->start();

    UpdaterFolder folder;
    // A journal means an earlier run died inside an install or a restore:
    // the folder goes back to its snapshot before anything else reads it.
    if (installjournal::exists(folder.dir()) && !restoreInterruptedInstall(folder.dir()))
        return;

    settings = Ref<UpdateSettings>(new UpdateSettings);
    if (!folder.fillSettings(*settings, updaterExecutableName())) {
        qWarning("ZVNU: the version file cannot be read");
        quitSoon();
        return;
    }

    updater = new Updater(settings, this);
    connect(updater, &Updater::updateFinished, this, &UpdateWindow::updateFinished);

    form->btnClose->setEnabled(false);
    form->pbSendReport->hide();
    folder.removeStartMarker();
    startUpdate();
}

UpdateWindow::~UpdateWindow()
{
    delete busyMovie;
    delete form;
}

bool UpdateWindow::restoreInterruptedInstall(const QString& appDir)
{
    writeLog(QStringLiteral("[UpdateWindow] install journal found, restoring the snapshot first"));
    on_progress_descAdded(QStringLiteral("لم يكتمل تحديث سابق: استعادة النسخة الإحتياطية للبيانات قبل البدء .. "));
    QString snapshot;
    QString reason;
    const installjournal::Outcome outcome = installjournal::restore(
        appDir, UpdaterFolder(appDir).filePath(UpdaterFolder::backupDirName()), &snapshot, &reason);
    if (outcome == installjournal::Outcome::Restored) {
        writeLog(QStringLiteral("[UpdateWindow] snapshot restored: %1").arg(snapshot));
        on_progress_descAdded(QStringLiteral("تم.\r\n"));
        return true;
    }
    if (outcome == installjournal::Outcome::SetAside) {
        // Nothing can put the old files back; the viewer's own checks at its
        // next start tell whether the files are whole.
        writeLog(QStringLiteral("[UpdateWindow] install journal set aside: %1").arg(reason));
        on_progress_descAdded(QStringLiteral(
            "تعذر.\r\nالنسخة الاحتياطية التى يلزم استرجاعها مفقودة أو تالفة، فنقل سجل التحديث غير المكتمل إلى مجلد "
            "النسخ الاحتياطية. ستعمل الموسوعة بملفاتها الحالية، وفى حالة حدوث أى مشكلة عند تشغيلها يرجى إعادة تركيب "
            "الموسوعة.\r\n"));
        endWithoutRun(QStringLiteral("تعذر استرجاع النسخة الاحتياطية"));
        form->pbSendReport->hide(); // no run failed
        return false;
    }
    writeLog(QStringLiteral("[UpdateWindow] restoring the snapshot failed: %1").arg(snapshot));
    on_progress_descAdded(
        QStringLiteral("\r\nفشلت عملية استرجاع النسخ الاحتياطى. سيعاد المحاولة عند التشغيل التالى.\r\n"));
    endWithoutRun(QStringLiteral("فشلت عملية التحديث"));
    return false;
}

void UpdateWindow::endWithoutRun(const QString& status)
{
    form->lblGeneralStatus->setText(status);
    form->lblStatusInfo->hide();
    form->lblStatusType->hide();
    form->progressBar->hide();
    form->lblBusyIndicator->hide();
    finished = true;
    form->btnClose->setText(QStringLiteral("إنهاء"));
    form->btnClose->setEnabled(true);
}

void UpdateWindow::quitSoon()
{
    QTimer::singleShot(1, qApp, &QCoreApplication::quit);
}

bool UpdateWindow::readVersionInfo(QString& softwareID, QString& version)
{
    return UpdaterFolder().readVersionInfo(softwareID, version);
}

QStringList UpdateWindow::readBackupExclusions(const QString& name, bool* ok)
{
    return UpdaterFolder().readBackupExclusions(name, ok);
}

QPointer<OperationProgress> UpdateWindow::newProgress()
{
    if (progress)
        progress->deleteLater();
    progress = new OperationProgress(this);
    return progress;
}

void UpdateWindow::startUpdate()
{
    form->btnClose->setText(QStringLiteral("إلغاء"));
    form->btnClose->setEnabled(true);
    OperationProgress* p = newProgress();
    connect(p, &OperationProgress::descAdded, this, &UpdateWindow::on_progress_descAdded);
    connect(p, &OperationProgress::progressCaptionChange, this, &UpdateWindow::on_progress_progressCaptionChange);
    connect(p, &OperationProgress::progressUpdate, this, &UpdateWindow::on_progress_progressUpdate);
    connect(p, &OperationProgress::busyIndicatorProgress, this, &UpdateWindow::on_progress_busyIndicatorProgress);
    connect(p, &OperationProgress::cancelDisable, this, &UpdateWindow::on_progress_cancelDisable);
    connect(p, &OperationProgress::cancelEnable, this, &UpdateWindow::on_progress_cancelEnable);
    updater->startSoftwareUpdate(progress);
}

void UpdateWindow::exitUpdate()
{
    if (!updater)
        return;
    form->btnClose->setEnabled(false);
    on_progress_descAdded(QStringLiteral("\r\n"));
    on_progress_descAdded(QStringLiteral("إلغاء التحديث .."));
    if (progress)
        progress->requestCancel();
}

void UpdateWindow::on_btnClose_clicked()
{
    if (finished)
        quitSoon();
    else
        exitUpdate();
}

void UpdateWindow::on_progress_descAdded(QString text)
{
    form->teLog->setPlainText(form->teLog->toPlainText() + text);
    form->teLog->moveCursor(QTextCursor::End);
    form->teLog->ensureCursorVisible();
    QCoreApplication::processEvents();
}

void UpdateWindow::on_progress_progressCaptionChange(QString text)
{
    const QFontMetrics fm(font());
    form->lblStatusType->setText(fm.elidedText(text, Qt::ElideRight, form->progressBar->width() / 5));
}

void UpdateWindow::on_progress_progressUpdate(qint32 percent, QString text)
{
    if (form->progressBar->maximum() == 0)
        form->progressBar->setMaximum(100);
    form->progressBar->setValue(percent);
    const QFontMetrics fm(font());
    form->lblStatusInfo->setText(fm.elidedText(text, Qt::ElideMiddle, form->progressBar->width() / 2));
    QCoreApplication::processEvents();
}

void UpdateWindow::on_progress_busyIndicatorProgress() {}

void UpdateWindow::on_progress_cancelDisable()
{
    form->btnClose->setEnabled(false);
    QCoreApplication::processEvents();
}

void UpdateWindow::on_progress_cancelEnable()
{
    form->btnClose->setEnabled(true);
    QCoreApplication::processEvents();
}

void UpdateWindow::updateFinished(UpdateResult r)
{
    form->lblStatusInfo->hide();
    form->lblStatusType->hide();
    form->progressBar->hide();
    form->lblBusyIndicator->hide();
    QTextCursor all(form->teLog->document());
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(75);
    all.mergeCharFormat(bold);
    form->teLog->setFontWeight(75);

    const QString failed = QStringLiteral("فشلت عملية التحديث");
    const QString notCompleted = QStringLiteral("فشل البرنامج فى إتمام عملية التحديث بشكل صحيح.");
    if (r.result.isError) {
        form->lblGeneralStatus->setText(failed);
        on_progress_descAdded(notCompleted);
        form->pbSendReport->show();
    } else if (!UpdaterFolder(settings.get() ? settings->appDir : QString())
                    .writeVersionFile(r.newVersion.versionString())) {
        form->lblGeneralStatus->setText(failed);
        on_progress_descAdded(QStringLiteral("فشلت عملية تسجيل الإصدار الحالى للبرنامج"));
    } else if (r.runExe && controller.runExe()) {
        quitSoon();
    } else if (r.runExe) {
        form->lblGeneralStatus->setText(failed);
        form->teLog->setPlainText(notCompleted);
    } else if ((progress && progress->cancelRequested && progress->cancelEnabled) || r.canceled) {
        form->lblGeneralStatus->setText(QStringLiteral("تم إلغاء عملية التحديث بنجاح"));
    } else if (r.installedUpdates.isEmpty()) {
        form->lblGeneralStatus->setText(
            QStringLiteral("انتهت عملية التحديث بنجاح\r\nأنت لديك بالفعل آخر إصدار من الموسوعة"));
    } else {
        form->lblGeneralStatus->setText(QStringLiteral("انتهت عملية التحديث بنجاح"));
        if (!r.failedUpdates.isEmpty()) {
            on_progress_descAdded(QStringLiteral("فشلت عملية تركيب التحديثات التالية:\r\n"));
            for (const Version& v : r.failedUpdates)
                on_progress_descAdded(QStringLiteral("الإصدار %1\r\n")
                                          .arg(QStringLiteral("%L1.%L2.%L3").arg(v.major).arg(v.minor).arg(v.build)));
            on_progress_descAdded(QStringLiteral("\r\n"));
        }
        on_progress_descAdded(QStringLiteral("فى حالة حدوث أى مشكلة عند تشغيل الموسوعة يرجى إعادة تركيب الموسوعة"));
    }

    if (progress)
        progress->deleteLater();
    progress = nullptr;
    finished = true;
    form->btnClose->setText(QStringLiteral("إنهاء"));
    form->btnClose->setEnabled(true);
}

void UpdateWindow::on_pbSendReport_clicked()
{
    const QString appDir = settings.get() ? settings->appDir : QCoreApplication::applicationDirPath();
    const QString report = zvnu::buildErrorReport(form->teLog->toPlainText(), appDir, QDateTime::currentDateTime());

    auto* trans = new Trans(settings, this);
    connect(trans, &Trans::errorReportSendFailed, this, &UpdateWindow::on_errorReportSendFailed);
    connect(trans, &Trans::errorReportSendSuccess, this, &UpdateWindow::on_errorReportSendSuccess);

    OperationProgress* p = newProgress();
    connect(p, &OperationProgress::progressCaptionChange, this, &UpdateWindow::on_progress_progressCaptionChange);
    connect(p, &OperationProgress::progressUpdate, this, &UpdateWindow::on_progress_progressUpdate);

    form->pbSendReport->setEnabled(false);
    form->progressBar->show();
    form->lblStatusInfo->show();
    form->lblStatusType->show();
    form->btnClose->setEnabled(true);
    QCoreApplication::processEvents();

    trans->sendErrorReport(report.toUtf8(), progress);
}

void UpdateWindow::on_errorReportSendSuccess()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("إرسال تقرير الخطأ"),
                    QStringLiteral("تم إرسال تقرير الخطأ بنجاح"), QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole);
    box.exec();
    quitSoon();
}

void UpdateWindow::on_errorReportSendFailed()
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("إرسال تقرير الخطأ"),
                    QStringLiteral("فشلت عملية إرسال التقرير."), QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole);
    box.exec();
    quitSoon();
}
