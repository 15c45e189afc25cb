#pragma once
// A small plain SQLite database made by the test, and a host that gives each
// thread its own connection to it and records what the engine reports.
#include "query/engine/catalogue.h"
#include "query/engine/textrecords.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// Rows of a corpus small enough to check by hand.
extern const char* const kFixtureSql;

class SqlFixtureHost : public ICatalogueHost {
public:
    // Copies `sourceDb` when given, else makes the fixture database.
    explicit SqlFixtureHost(const QString& sourceDb = QString());
    ~SqlFixtureHost() override;

    bool exec(const QString& sql); // on the calling thread's connection
    QString dbPath() const { return m_dir.filePath(QStringLiteral("6.bin")); }

    QSqlDatabase database() override;
    void closeDatabase() override;
    QString dataFile(const QString& name) const override { return m_dir.filePath(name); }
    void indexProgress(qint32 value) override { indexValues.append(value); }
    void progress(const QString& text, qint32 value, qint32 maximum) override;
    void writeLog(const QString& line) override;
    void addBackgroundTask(const QString& name, const QFuture<bool>&) override { tasks.append(name); }
    void logMessage(const QString& where, const QString& message) override;

    QVector<qint32> indexValues;
    QStringList progressTexts;
    QStringList log;
    QStringList tasks;
    int closes = 0;
    // When set, a thread other than the creating one waits on it before it gets a connection.
    QSemaphore* jobGate = nullptr;

private:
    QTemporaryDir m_dir;
    QString m_prefix;
    QThread* m_owner = QThread::currentThread();
    QMutex m_lock;
    QStringList m_connections;
};
