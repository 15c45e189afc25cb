#pragma once
// The builds of a first start that depend only on the database, begun
// together on threads of their own at the start of the loading steps; each
// step takes its own build's answer in its turn. While a build runs ahead its
// progress reports are kept, not sent: the step that waits for it sends them,
// in order, on its own thread, so each step's progress comes in its turn.
#include "app/applicationservices.h"

#include <QMutex>
#include <QString>
#include <QVector>

// The application's own host but for the progress, kept until sendKept();
// after passOn() the progress goes straight through too.
class AheadHost : public ApplicationHost {
public:
    using ApplicationHost::ApplicationHost;

    void progress(const QString& text, qint32 value, qint32 maximum) override;
    void progress(qint32 value, qint32 maximum) override;
    void indexProgress(qint32 value) override;

    // Sends what was kept since the last call, on the calling thread.
    void sendKept();
    void passOn();

private:
    enum class Kind { Titled, Plain, Index };
    struct Report {
        Kind kind;
        QString text;
        qint32 value, maximum;
    };
    // False when the report was kept.
    bool keep(const Report& report);
    QMutex mutex;
    bool holding = true;
    QVector<Report> kept;
};
