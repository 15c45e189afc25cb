#pragma once
// Progress and cancel channel between a long operation and the window showing it.
// Workers hold it through QPointer and poll the flags where they can stop cleanly.
#include <QObject>
#include <QPointer>
#include <QString>

class OperationProgress : public QObject {
    Q_OBJECT
public:
    explicit OperationProgress(QObject* parent = nullptr);

    void reportProgress(qint32 percent, const QString& text);
    void reportCaption(const QString& text);
    void addDescription(const QString& text);
    void addDescriptionLine(const QString& text);
    void addNewLine();

    // The window's cancel action: counts only while cancelling is allowed.
    void requestCancel();
    void enableCancel();
    void disableCancel();
    // What a worker polls: both flags set.
    bool isCancelled() const { return cancelRequested && cancelEnabled; }

    bool cancelRequested = false;
    bool cancelEnabled = true;

signals:
    void descAdded(QString text);
    void progressCaptionChange(QString text);
    void progressUpdate(qint32 percent, QString text);
    void busyIndicatorProgress();
    void cancelDisable();
    void cancelEnable();
};

// Helpers for workers: every report is skipped when the pointer is empty.
namespace progress {
inline void caption(const QPointer<OperationProgress>& p, const QString& text)
{
    if (p)
        p->reportCaption(text);
}
inline void update(const QPointer<OperationProgress>& p, qint32 percent, const QString& text)
{
    if (p)
        p->reportProgress(percent, text);
}
inline void description(const QPointer<OperationProgress>& p, const QString& text)
{
    if (p)
        p->addDescription(text);
}
inline bool cancelled(const QPointer<OperationProgress>& p)
{
    return p && p->isCancelled();
}
} // namespace progress
