/*
 * Gives the tests a host with its own SQLite file, a connection for each thread that asks, texts
 * held in memory and an empty indexer to fill. The SQL passed in runs during construction, texts
 * and relations are added afterwards, and the destructor waits for background tasks before it
 * takes the connections down. The free functions below build indexer data from plain lists and
 * turn results back into standard containers for comparing.
 */
#include "versesfixture.h"
#include "tests/testutil/testdata.h"

#include "core/log.h"
#include "storage/cache/textdata.h"
#include "query/engine/indexer.h"
#include "storage/cache/connectionscache.h"

#include <QFile>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

// The random prefix keeps the connection names of two hosts apart, as Qt holds them in one list
// for the process. A failed copy or statement ends the run, since no test could mean anything
// after it.
FixtureHost::FixtureHost(const QString& sql, const QString& copyOf)
    : indexer(new Indexer), prefix(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (!copyOf.isEmpty() && !QFile::copy(copyOf, dir.filePath(QStringLiteral("6.bin"))))
        qFatal("cannot copy %s", qPrintable(copyOf));
    for (const QString& statement : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty() && !exec(statement))
            qFatal("fixture statement failed: %s", qPrintable(statement));
    }
}

FixtureHost::~FixtureHost()
{
    // The order matters: tasks may still use connections, so they finish first, and the
    // connections are removed last.
    for (const QFuture<bool>& f : tasks)
        const_cast<QFuture<bool>&>(f).waitForFinished();
    connections = Ref<ConnectionsCache>();
    for (const QString& name : connectionNames)
        QSqlDatabase::removeDatabase(name);
}

bool FixtureHost::exec(const QString& sql)
{
    QSqlQuery q(cacheDatabase(nullptr));
    return q.exec(sql);
}

void FixtureHost::addText(int textNumber, const QStringList& list)
{
    words.insert(textNumber, list);
}

// Qt allows a connection to be used in the thread that made it, so the thread's address is part of
// the name. The lock also covers the list of names the destructor works through.
QSqlDatabase FixtureHost::cacheDatabase(bool* opened)
{
    QMutexLocker guard(&lock);
    const QString name = QStringLiteral("%1-%2").arg(prefix).arg(quintptr(QThread::currentThread()));
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid()) {
        db = testutil::addDatabase(name, dir.filePath(QStringLiteral("6.bin")));
        connectionNames << name;
    }
    if (!db.isOpen())
        db.open();
    if (opened)
        *opened = db.isOpen();
    return db;
}

void FixtureHost::addBackgroundTask(const QString& name, const QFuture<bool>& future)
{
    QMutexLocker guard(&lock);
    taskNames << name;
    tasks << future;
}

Ref<TextData> FixtureHost::getTextData(qint32 textNumber)
{
    // Counted before the lookup, so requests for unknown texts count too.
    ++textDataCalls;
    if (!words.contains(textNumber))
        return Ref<TextData>();
    QString marked;
    // Each word gets its own element, so position n in the list becomes word n of the text.
    for (const QString& w : words.value(textNumber))
        marked += QStringLiteral("<w>%1</w>").arg(w);
    return Ref<TextData>(new TextData(textNumber, marked, marked, QString(), QString(), QString()));
}

qint32 FixtureHost::getIndexID(const QString& indexName)
{
    QSqlQuery q(cacheDatabase(nullptr));
    q.prepare(QStringLiteral("select IndexID from dtIndices where IndexName = ?"));
    q.addBindValue(indexName);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// False means that the statement failed; no matching rows is true with an empty list. Ordering by
// rowid keeps insertion order, which the hit tests rely on.
bool FixtureHost::getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<qint32, qint32>>& ranges)
{
    ranges.clear();
    QSqlQuery q(cacheDatabase(nullptr));
    q.prepare(QStringLiteral("select RangeStart, RangeEnd from dtRelations where TextNumber = ? and IndexID = ? and "
                             "EntityID = ? order by rowid"));
    q.addBindValue(textNumber);
    q.addBindValue(indexId);
    q.addBindValue(entityId);
    if (!q.exec())
        return false;
    while (q.next())
        ranges.append(qMakePair(q.value(0).toInt(), q.value(1).toInt()));
    return true;
}

qint32 FixtureHost::getTextNumber(qint32 refId, qint32 hadithNumber)
{
    return hadithTexts.value(qMakePair(refId, hadithNumber), -1);
}

Ref<Entity> addEntity(const Ref<Indexer>& indexer, const QString& name, const QList<int>& ids)
{
    return indexer->addEntity(name, Array<int>(ids));
}

// Equal first ids must stand next to each other, because a new group starts whenever the id
// changes. Pairs with first ids 10, 10, 10, 20, 30, 30, 40 give the ids 10, 20, 30, 40 and the
// offsets 0, 3, 4, 6.
Ref<Relation> addRelation(const Ref<Indexer>& indexer, const QString& name, const QString& first, const QString& second,
                          const QList<QPair<int, int>>& pairs)
{
    QList<int> firstIds, targets, offsets;
    for (const auto& p : pairs) {
        if (firstIds.isEmpty() || firstIds.last() != p.first) {
            firstIds << p.first;
            offsets << targets.size();
        }
        targets << p.second;
    }
    return indexer->addRelation(name, indexer->getEntity(first), indexer->getEntity(second), Array<int>(firstIds),
                                Array<int>(targets), Array<int>(offsets));
}

// Null and empty results both become an empty set, so a test that cares must check for null
// itself.
std::set<int> members(const Ref<QueryResult>& result)
{
    if (result.isNull())
        return {};
    const Array<int> a = result->toArray();
    return std::set<int>(a.data(), a.data() + a.size());
}

QList<int> column(const Array<Array<int>>& data, int c)
{
    QList<int> out;
    for (int i = 0; i < data[c].size(); ++i)
        out << data[c][i];
    return out;
}

// The old path is saved before the body changes it, and the destructor puts it back.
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
    QFile f(dir.filePath(QStringLiteral("test.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
