#pragma once
// Drives a progress dialog and keeps the interface live while the worker runs.
#include "core/progressproxy.h"

class QProgressDialog;

class ProgressDialogProxy : public ProgressProxy {
    Q_OBJECT
public:
    // The dialog is not owned and must outlive the proxy.
    ProgressDialogProxy(QProgressDialog* dialog, QObject* parent = nullptr);

    bool wasCanceled() override;

public slots:
    void updateProgress(qint32 done, qint32 total) override;
    void cancel() override;

private:
    QProgressDialog* dialog;
};
