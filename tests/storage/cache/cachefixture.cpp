/*
 * Supplies the cache tests with a temporary SQLite database whose connections are made per thread,
 * and with small helpers that read, write and decode files and redirect the log. A connection's
 * name is the fixture's unique prefix plus the calling thread's id, so a later request from that
 * thread finds the connection it already has. The list of names is shared under one mutex, and the
 * destructor waits for the recorded jobs before it removes those connections.
 */
#include "cachefixture.h"
#include "tests/testutil/testdata.h"

#include "core/log.h"

#include <QFile>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

CacheFixture::CacheFixture(const QString& sql, const QString& copyOf)
    : prefix(QStringLiteral("cachefixture-") + QUuid::createUuid().toString())
{
    pool.setMaxThreadCount(2);
    if (!copyOf.isEmpty()) {
        QFile::copy(copyOf, file(QStringLiteral("6.bin")));
        return;
    }
    for (const QString& statement : sql.split(QLatin1Char(';'))) {
        if (!statement.trimmed().isEmpty())
            exec(statement);
    }
}

CacheFixture::~CacheFixture()
{
    // Jobs may still use their connections, so they end first. Waiting with the lock held could
    // deadlock with a job inside cacheDatabase().
    for (QFuture<bool>& f : tasks)
        f.waitForFinished();
    QMutexLocker hold(&lock);
    for (const QString& name : qAsConst(connections))
        QSqlDatabase::removeDatabase(name);
}

bool CacheFixture::exec(const QString& sql)
{
    bool opened = false;
    QSqlQuery q(cacheDatabase(&opened));
    const bool ok = q.exec(sql);
    if (!ok)
        qWarning("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return ok;
}

QSqlDatabase CacheFixture::cacheDatabase(bool* opened)
{
    const QString name = prefix + QString::number(quintptr(QThread::currentThreadId()));
    QMutexLocker hold(&lock);
    QSqlDatabase db;
    if (QSqlDatabase::contains(name)) {
        // The false keeps Qt from opening the connection here, so a refused request does not open
        // it.
        db = QSqlDatabase::database(name, false);
    } else {
        db = testutil::addDatabase(name, file(QStringLiteral("6.bin")));
        connections.append(name);
    }
    if (refuseDatabase) {
        db.close();
        if (opened)
            *opened = false;
        return db;
    }
    if (!db.isOpen())
        db.open();
    if (opened)
        *opened = db.isOpen();
    return db;
}

void CacheFixture::addBackgroundTask(const QString& name, const QFuture<bool>& future)
{
    taskNames.append(name);
    tasks.append(future);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QList<qint32> int32s(const QByteArray& bytes, int offset, int count)
{
    QList<qint32> out;
    // The bound leaves out a value that is cut short: 10 bytes read from offset 4 give one
    // integer, since a second would need 12.
    for (int i = 0; i < count && offset + 4 * i + 4 <= bytes.size(); ++i) {
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData() + offset + 4 * i);
        out.append(qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24));
    }
    return out;
}

LogCapture::LogCapture() : previous(logFilePath())
{
    setLogFilePath(dir.filePath(QStringLiteral("test.log")));
}

LogCapture::~LogCapture()
{
    setLogFilePath(previous);
}

QString LogCapture::text() const
{
    return QString::fromUtf8(readBytes(dir.filePath(QStringLiteral("test.log"))));
}

QString sampleDatabase()
{
    const QString path = testutil::sampleData() + QStringLiteral("/6.bin");
    return QFile::exists(path) ? path : QString();
}
