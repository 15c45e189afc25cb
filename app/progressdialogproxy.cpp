/*
 * Shows a worker's progress in a dialog as a percentage and lets the worker ask whether the user
 * has cancelled.
 */
#include "app/progressdialogproxy.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QProgressDialog>

ProgressDialogProxy::ProgressDialogProxy(QProgressDialog* dialog, QObject* parent)
    : ProgressProxy(parent), dialog(dialog)
{
}

bool ProgressDialogProxy::wasCanceled()
{
    // Once cancelled, stays cancelled even if the dialog is reset later.
    canceled = canceled || dialog->wasCanceled();
    return canceled;
}

void ProgressDialogProxy::updateProgress(qint32 done, qint32 total)
{
    const double exact = percentExact(done, total);
    dialog->setValue(int(exact));
    // Lets a click on the cancel button be handled before the worker next asks wasCanceled();
    // other slots can run inside this call too.
    QCoreApplication::processEvents();
    writeLog(QStringLiteral("ProgressDialogProxy::updateProgress() percent=%1").arg(QString::number(exact, 'g', 6)));
}

void ProgressDialogProxy::cancel()
{
    dialog->cancel();
    canceled = true;
}
