/*
 * Builds and tears down a private working copy of the sample data. open() copies the database,
 * applies the requested changes and then derives the indexer and both caches from it, so it must
 * succeed before the lookups are used. Connections are created on demand for each thread and
 * recorded under a mutex, so that the destructor can remove them.
 */
#include "samplefixture.h"
#include "tests/testutil/testdata.h"

#include <QFile>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

SampleApp::SampleApp() : prefix(QStringLiteral("pcse-") + QUuid::createUuid().toString())
{
    initQueries(catalogueNames, sql);
}

SampleApp::~SampleApp()
{
    // Processors, caches and indexer are released before the connections, so nothing built on the
    // database outlives it.
    registry.clear();
    relations = Ref<RelationsCache>();
    words = Ref<HadithDataCache>();
    indexer = Ref<Indexer>();
    QMutexLocker hold(&lock);
    for (const QString& name : qAsConst(connections))
        QSqlDatabase::removeDatabase(name);
}

bool SampleApp::open(const QString& changes)
{
    const QString source = sampleDatabase();
    if (source.isEmpty() || !QFile::copy(source, dir.filePath(QStringLiteral("6.bin"))))
        return false;
    // The changes run before anything is derived, so the indexer and caches reflect them. The
    // split is at every semicolon, so a statement must not contain one inside a literal.
    for (const QString& statement : changes.split(QLatin1Char(';'))) {
        if (!statement.trimmed().isEmpty() && !exec(statement))
            return false;
    }
    if (!buildIndexer(*this, catalogueNames, sql, indexer))
        return false;
    relations = Ref<RelationsCache>(new RelationsCache(this, dir.filePath(QStringLiteral("4.bin"))));
    words = Ref<HadithDataCache>(new HadithDataCache(this, dir.filePath(QStringLiteral("2.bin"))));
    return relations->open() && words->open();
}

bool SampleApp::exec(const QString& statement)
{
    QSqlQuery q(getDatabase());
    const bool ok = q.exec(statement);
    if (!ok)
        qWarning("fixture: %s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    return ok;
}

QSqlDatabase SampleApp::getDatabase()
{
    // One connection per thread, as the application gives.
    const QString name = prefix + QString::number(quintptr(QThread::currentThreadId()));
    QMutexLocker hold(&lock);
    QSqlDatabase db;
    if (QSqlDatabase::contains(name)) {
        db = QSqlDatabase::database(name, false);
    } else {
        db = testutil::addDatabase(name, dir.filePath(QStringLiteral("6.bin")));
        connections.append(name);
    }
    if (!db.isOpen())
        db.open();
    return db;
}

qint32 SampleApp::getIndexID(const QString& name)
{
    ++indexIdCalls;
    QSqlQuery q(getDatabase());
    q.prepare(QStringLiteral("Select [IndexID] from dtIndices where [IndexName]=?"));
    q.addBindValue(name);
    // A failed query and an unknown name both give -1.
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

QString sampleDatabase()
{
    const QString path = testutil::sampleData() + QStringLiteral("/6.bin");
    return QFile::exists(path) ? path : QString();
}
