/*
 * Forwards each report as a signal and keeps the two flags that decide whether a cancel counts.
 */
#include "storage/archive/operationprogress.h"

OperationProgress::OperationProgress(QObject* parent) : QObject(parent) {}

void OperationProgress::reportProgress(qint32 percent, const QString& text)
{
    emit progressUpdate(percent, text);
}

void OperationProgress::reportCaption(const QString& text)
{
    emit progressCaptionChange(text);
}

void OperationProgress::addDescription(const QString& text)
{
    emit descAdded(text);
}

void OperationProgress::addDescriptionLine(const QString& text)
{
    emit descAdded(text + QStringLiteral("\r\n"));
}

void OperationProgress::addNewLine()
{
    emit descAdded(QStringLiteral("\r\n"));
}

void OperationProgress::requestCancel()
{
    // A request made while cancelling is disabled is dropped, not kept for later.
    if (cancelEnabled)
        cancelRequested = true;
}

void OperationProgress::enableCancel()
{
    emit cancelEnable();
    cancelEnabled = true;
}

void OperationProgress::disableCancel()
{
    emit cancelDisable();
    // cancelRequested stays set, so an earlier request counts again after enableCancel().
    cancelEnabled = false;
}
