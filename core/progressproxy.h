#pragma once
// Progress channel for long work on the GUI thread: the worker reports counts
// and polls for cancel without knowing who shows the progress.
#include <QObject>

class ProgressProxy : public QObject {
    Q_OBJECT
public:
    explicit ProgressProxy(QObject* parent = nullptr);

    virtual bool wasCanceled();

    // 100 * done / total, truncated toward zero; 0 when total is not positive.
    static int percent(qint32 done, qint32 total);
    static double percentExact(qint32 done, qint32 total);

signals:
    void progress(qint32 percent);

public slots:
    virtual void updateProgress(qint32 done, qint32 total);
    virtual void cancel();

protected:
    bool canceled;
};
