#include "chainsfixture.h"
#include "tests/testutil/testdata.h"

#include <QFile>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <algorithm>

ChainsFixtureHost::ChainsFixtureHost(const QString& sql, const QString& sourceDb)
    : prefix(QStringLiteral("chains-fixture-") + QUuid::createUuid().toString())
{
    dataDir = dir.path();
    if (!sourceDb.isEmpty())
        QFile::copy(sourceDb, dbPath());
    for (const QString& statement : sql.split(QLatin1Char(';'))) {
        if (!statement.trimmed().isEmpty())
            exec(statement);
    }
}

ChainsFixtureHost::~ChainsFixtureHost()
{
    registry.clear();
    QMutexLocker guard(&lock);
    for (const QString& name : qAsConst(connectionNames))
        QSqlDatabase::removeDatabase(name);
}

bool ChainsFixtureHost::exec(const QString& sql)
{
    QSqlQuery q(database());
    const bool ok = q.exec(sql);
    if (!ok)
        qWarning("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return ok;
}

QSqlDatabase ChainsFixtureHost::database()
{
    const QString name = prefix + QString::number(quintptr(QThread::currentThreadId()));
    QMutexLocker guard(&lock);
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase db = testutil::addDatabase(name, dbPath());
        db.open();
        connectionNames.append(name);
        return db;
    }
    return QSqlDatabase::database(name);
}

void ChainsFixtureHost::logMessage(const QString& where, const QString& message)
{
    QMutexLocker guard(&lock);
    log.append(where.isEmpty() ? message : QStringLiteral("[%1]::%2").arg(where, message));
}

QStringList ChainsFixtureHost::logLines() const
{
    QMutexLocker guard(&lock);
    return log;
}

bool ChainsFixtureHost::getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges)
{
    ranges.clear();
    QSqlQuery q(database());
    q.prepare(QStringLiteral("select RangeStart, RangeEnd from dtRelations where TextNumber = ? and IndexID = ? and "
                             "EntityID = ? order by RangeStart"));
    q.addBindValue(textNumber);
    q.addBindValue(indexId);
    q.addBindValue(entityId);
    if (!q.exec())
        return false;
    while (q.next())
        ranges.append(qMakePair(q.value(0).toInt(), q.value(1).toInt()));
    return true;
}

Ref<Relation> addMapRelation(Indexer& indexer, const QString& name, const QString& first, const QString& second,
                             const QMap<int, QList<int>>& rows)
{
    QList<int> firstIds, targets, offsets;
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        firstIds.append(it.key());
        offsets.append(targets.size());
        targets.append(it.value());
    }
    return indexer.addRelation(name, indexer.getEntity(first), indexer.getEntity(second), Array<int>(firstIds),
                               Array<int>(targets), Array<int>(offsets));
}

Ref<Relation> addInverse(Indexer& indexer, const QString& name, const QString& inverseName)
{
    return indexer.createInverse(name, inverseName);
}

CatalogueNames catalogueNames()
{
    CatalogueNames n;
    CatalogueSql s;
    initQueries(n, s);
    return n;
}

CatalogueSql catalogueSql()
{
    CatalogueNames n;
    CatalogueSql s;
    initQueries(n, s);
    return s;
}

QList<int> toList(const Array<int>& a)
{
    QList<int> out;
    for (int i = 0; i < a.size(); ++i)
        out.append(a[i]);
    return out;
}

QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

QList<int> members(const Ref<QueryResult>& result)
{
    return result.isNull() ? QList<int>() : sorted(toList(result->toArray()));
}

const char* const kChainsCorpusSql = R"SQL(
create table dtPersons (PersonID integer, Name text);
insert into dtPersons values (1, 'زيد'), (2, 'عمرو'), (3, 'بكر'), (4, 'خالد'), (5, 'سعد'), (7, 'على');
create table dtSanadChainEntries (ChainID integer, PersonID integer, OrderN integer);
insert into dtSanadChainEntries values
  (100, 1, 3), (100, 5, 1), (100, 7, 2),
  (101, 7, 1), (101, 2, 2), (101, 5, 3),
  (102, 1, 1), (102, 1, 2), (102, 2, 3),
  (103, 1, 1), (103, 2, 2), (103, 1, 3), (103, 2, 4),
  (104, 2, 1), (104, 1, 2),
  (105, 3, 1), (105, 5, 2), (105, 9, 3), (105, 7, 4)
)SQL";

void addChainsCorpusIndexer(ChainsFixtureHost& host)
{
    const CatalogueNames n = catalogueNames();
    host.indexer = Ref<Indexer>(new Indexer());
    Indexer& ix = *host.indexer;
    ix.addEntity(n.text, Array<int>(QList<int>{14, 13, 12, 11, 10}));
    ix.addEntity(n.chains, Array<int>(QList<int>{100, 101, 102, 103, 104, 105}));
    ix.addEntity(n.persons, Array<int>(QList<int>{3, 7, 5, 1, 2, 4, 9}));
    ix.addEntity(n.connections, Array<int>(QList<int>{1, 2, 3}));
    addMapRelation(ix, n.chainsPersons, n.chains, n.persons,
                   {{100, {5, 7, 1}},
                    {101, {7, 2, 5}},
                    {102, {1, 1, 2}},
                    {103, {1, 2, 1, 2}},
                    {104, {2, 1}},
                    {105, {3, 5, 9, 7}}});
    addInverse(ix, n.chainsPersons, n.chainsPersonsInverse);
    addMapRelation(ix, n.textChains, n.text, n.chains,
                   {{10, {100, 101}}, {11, {102}}, {12, {103, 104}}, {13, {105}}, {14, {100}}});
    addInverse(ix, n.textChains, n.textChainsInverse);
    addMapRelation(ix, n.textConnections, n.text, n.connections, {{10, {1, 2}}, {14, {1}}});
    addMapRelation(ix, n.connectionsText, n.connections, n.text, {{1, {10, 14}}, {2, {10}}});

    Ref<TextConnection> first(new TextConnection);
    first->indexId = 7;
    first->connId = QStringLiteral("12ل3");
    first->isAttached = 1;
    first->attachmentNumber = 2;
    Ref<TextConnection> second(new TextConnection);
    second->indexId = 8; // a book the cache does not hold
    second->connId = QStringLiteral("12");
    host.connections = {{1, first}, {2, second}};
    Ref<ConnectionIndex> book(new ConnectionIndex);
    book->indexId = 7;
    book->indexName = QStringLiteral("تحفة الأشراف");
    host.books = {{7, book}};
}
