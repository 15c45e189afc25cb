/*
 * Turns a script of rows into a throwaway SQLite file, or copies a given one, and serves
 * connections to it by name. Statements run by exec() and the close in closeDatabase() both go
 * through database(), which registers a connection on a thread's first call and opens it whenever
 * it is found closed. So closing is never final: the next call reopens the same connection. m_lock
 * covers the list of connection names and the log, which several threads may reach at once.
 */
#include "sqlfixture.h"
#include "tests/testutil/bounded.h"
#include "tests/testutil/testdata.h"

#include <QFile>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

// Two books; text 6 sits in a content node that does not exist; text 4 is
// sacred but also in a missing node; 5 has isQodsi 2 (not sacred).
const char* const kFixtureSql = R"SQL(
create table dtReferences (REFID integer, RefTitle text, REFAccessName text, OrderNumber integer);
insert into dtReferences values (2, 'B2', 'b2', 1), (1, 'B1', 'b1', 2);
create table dtContentIndex (ID integer, REFID integer, StartSerial integer);
insert into dtContentIndex values (10, 1, 1), (11, 1, 2), (20, 2, 1);
create table dtText (TextNumber integer, REFID integer, IsHadith integer, ContentNodeID integer,
  CNOrderNumber integer, CachedHNUM integer, next integer, prev integer, isQodsi integer);
insert into dtText values
  (1, 1, 1, 11, 1, 3, 2, 0, 0),
  (2, 1, 1, 10, 2, 1, 3, 1, 1),
  (3, 1, 0, 10, 1, 0, 0, 2, 0),
  (4, 1, 1, 99, 1, 7, 0, 0, 1),
  (5, 2, 1, 20, 1, 1, 0, 0, 2),
  (7, 2, 1, 20, 2, 1, 0, 0, -1);
create table dtSanadChains (ChainID integer);
insert into dtSanadChains values (100), (101), (102);
create table dtSanadChainRel (TextNumber integer, ChainID integer, OrderNumber integer);
insert into dtSanadChainRel values (1, 101, 2), (1, 100, 1), (2, 100, 1), (5, 101, 1);
create table dtPersons (PersonID integer, name text);
insert into dtPersons values (500, 'zayd'), (501, 'amr'), (502, 'bakr'), (503, 'unused');
create table dtSanadChainEntries (ChainID integer, PersonID integer, OrderN integer);
insert into dtSanadChainEntries values (100, 500, 2), (100, 501, 1), (101, 502, 1), (102, 503, 1);
create table dtIndices (IndexID integer, IndexName text);
insert into dtIndices values (1, 'verses'), (2, 'poet');
create table dtRelations (TextNumber integer, IndexID integer, EntityID integer, RangeStart integer, RangeEnd integer);
insert into dtRelations values (1, 1, 900, 0, 2), (1, 1, 901, 4, 5), (1, 1, 900, 7, 8), (2, 1, 901, 1, 1),
  (5, 2, 950, 0, 3);
create table dtVerses (SouraNum integer, VerseID integer);
insert into dtVerses values (2, 900), (1, 901);
create table dtConnections (ConnOrder integer, TextNumber integer);
insert into dtConnections values (1, 2), (2, 1), (3, 5), (2, 5);
create table dtFamous (TextNumber integer);
insert into dtFamous values (2), (2), (4);
)SQL";

SqlFixtureHost::SqlFixtureHost(const QString& sourceDb)
    : m_prefix(QStringLiteral("fixture-") + QUuid::createUuid().toString())
{
    if (!sourceDb.isEmpty()) {
        QFile::copy(sourceDb, dbPath());
        return;
    }
    // The script is cut at every semicolon, so no text literal in it may contain one. The blank
    // piece after the last statement is skipped.
    for (const QString& statement : QString::fromUtf8(kFixtureSql).split(QLatin1Char(';'))) {
        if (!statement.trimmed().isEmpty())
            exec(statement);
    }
    // This is already the first close: closes starts at 1 for a made database and at 0 for a
    // copied one.
    closeDatabase();
}

SqlFixtureHost::~SqlFixtureHost()
{
    // The names are unregistered here, in the body, because m_dir deletes the database file only
    // once the body has ended.
    QMutexLocker lock(&m_lock);
    for (const QString& name : qAsConst(m_connections))
        QSqlDatabase::removeDatabase(name);
}

bool SqlFixtureHost::exec(const QString& sql)
{
    QSqlQuery q(database());
    const bool ok = q.exec(sql);
    if (!ok)
        qWarning("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return ok;
}

QSqlDatabase SqlFixtureHost::database()
{
    // The wait comes before m_lock is taken; a thread held at the gate with the lock would keep
    // the owner from connecting or logging.
    if (jobGate && QThread::currentThread() != m_owner)
        jobGate->tryAcquire(1, testutil::kWaitMs); // bounded: a test that fails early never opens it
    // Qt ties a connection to the thread that made it, hence the thread id. The UUID in the prefix
    // keeps two hosts in one process apart.
    const QString name = m_prefix + QString::number(quintptr(QThread::currentThreadId()));
    QMutexLocker lock(&m_lock);
    QSqlDatabase db;
    if (QSqlDatabase::contains(name)) {
        // Passing false leaves the opening to the check below, shared with new connections.
        db = QSqlDatabase::database(name, false);
    } else {
        db = testutil::addDatabase(name, dbPath());
        m_connections.append(name);
    }
    if (!db.isOpen())
        db.open();
    return db;
}

void SqlFixtureHost::closeDatabase()
{
    ++closes;
    database().close();
}

void SqlFixtureHost::progress(const QString& text, qint32 value, qint32 maximum)
{
    // For example, value 0 of maximum 100 is recorded as the text followed by " 0/100".
    progressTexts.append(QStringLiteral("%1 %2/%3").arg(text).arg(value).arg(maximum));
}

void SqlFixtureHost::writeLog(const QString& line)
{
    QMutexLocker lock(&m_lock);
    log.append(line);
}

void SqlFixtureHost::logMessage(const QString& where, const QString& message)
{
    QMutexLocker lock(&m_lock);
    log.append(QStringLiteral("[%1]::%2").arg(where, message));
}
