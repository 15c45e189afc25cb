#pragma once
// A small plain SQLite database made by the test (or a copy of the sample
// data), with a host that gives each thread its own connection, runs the
// background jobs on a pool of its own and records them.
#include "storage/db/apphost.h"

#include <QByteArray>
#include <QFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>

class CacheFixture : public virtual IAppHost {
public:
    // `sql`: statements separated by ";" run on a new database; with
    // `copyOf` the database is a copy of that file instead.
    explicit CacheFixture(const QString& sql, const QString& copyOf = QString());
    ~CacheFixture() override;

    bool exec(const QString& sql);
    QString file(const QString& name) const { return dir.filePath(name); }
    QString dataFile(const QString& name) const override { return dir.filePath(name); }

    QSqlDatabase database() override
    {
        bool open = false;
        QSqlDatabase db = cacheDatabase(&open);
        return open ? db : QSqlDatabase();
    }
    QSqlDatabase cacheDatabase(bool* opened);
    void addBackgroundTask(const QString& name, const QFuture<bool>& future) override;
    QThreadPool* jobPool() override { return &pool; }
    void rebuildingDerivedFile(const QString& path) override
    {
        QMutexLocker hold(&lock);
        rebuilding.append(path);
    }

    // Two threads: a test can fill it without touching the global pool.
    QThreadPool pool;

    QStringList rebuilding; // files the caches said they build again while read
    QStringList taskNames;
    QList<QFuture<bool>> tasks;
    bool refuseDatabase = false;

private:
    QTemporaryDir dir;
    QString prefix;
    QMutex lock;
    QStringList connections;
};

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// Little-endian 32-bit integers of a file, from `offset`.
QList<qint32> int32s(const QByteArray& bytes, int offset, int count);

// Collects the log entries written while it lives (the log goes to a file of its own).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QString text() const;

private:
    QTemporaryDir dir;
    QString previous;
};

// The sample database of the build, or empty when it is not there.
QString sampleDatabase();
