#pragma once
// The builds of a first start that depend only on the database, begun
// together on threads of their own at the start of the loading steps; each
// step takes its own build's answer in its turn. While a build runs ahead its
// progress reports are kept, not sent: the step that waits for it sends them,
// in order, on its own thread, so each step's progress comes in its turn.
#include "query/engine/catalogue.h"

#include <QMutex>
#include <QString>
#include <QVector>

// Passes everything on to the real host but the progress, kept until
// sendKept(); after passOn() the progress goes straight through too.
class AheadHost : public ICatalogueHost {
public:
    explicit AheadHost(ICatalogueHost* real) : real(real) {}

    QSqlDatabase database() override { return real->database(); }
    bool threadSafe() const override { return real->threadSafe(); }
    int runLength() const override { return real->runLength(); }
    bool singlePass() const override { return real->singlePass(); }
    QString dataFile(const QString& name) const override { return real->dataFile(name); }
    void writeLog(const QString& line) override { real->writeLog(line); }
    void logMessage(const QString& where, const QString& message) override { real->logMessage(where, message); }
    void rebuildingDerivedFile(const QString& path) override { real->rebuildingDerivedFile(path); }
    void addBackgroundTask(const QString& name, const QFuture<bool>& future) override
    {
        real->addBackgroundTask(name, future);
    }
    QThreadPool* jobPool() override { return real->jobPool(); }
    void closeDatabase() override { real->closeDatabase(); }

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
    ICatalogueHost* real;
    QMutex mutex;
    bool holding = true;
    QVector<Report> kept;
};
