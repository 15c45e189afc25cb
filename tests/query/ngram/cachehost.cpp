/*
 * Gives the cache tests a host backed by a real SQLite file, 6.bin, in a temporary folder that
 * lives as long as the host. Every statement, from the fixture script or a test, reaches that file
 * through database(), which opens the connection on first use and counts its calls. Progress
 * reports are kept as strings in call order, so a test can compare the whole sequence at once.
 * Cache files can be read back, or replaced with or without a matching checksum.
 */
#include "cachehost.h"

#include "core/checksumfile.h"

#include "storage/sql/sqlitedriver.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// Places 9 and dates 9 are not referenced by dtRelations, so no cache lists
// them; the place form of 7 has no main row. Person 1 is stored with
// harakat; persons 20 and 21 are in no chain of a text.
const char* const kCacheFixtureSql = R"SQL(
create table dtIndices (IndexID integer, IndexName text);
insert into dtIndices values (1, 'strange-words'), (2, 'places'), (3, 'dates'), (4, 'communities'),
  (5, 'matenNames'), (6, 'garh');
create table dtRelations (TextNumber integer, IndexID integer, EntityID integer, RangeStart integer, RangeEnd integer);
insert into dtRelations values (1, 1, 1, 0, 0), (1, 1, 2, 1, 1), (1, 2, 1, 2, 2), (1, 2, 2, 3, 3), (2, 2, 3, 0, 1),
  (1, 3, 1, 4, 5), (1, 3, 2, 6, 7), (1, 4, 1, 8, 8), (1, 4, 2, 9, 9), (1, 5, 1, 10, 11),
  (1, 6, 1, 0, 0), (1, 6, 2, 0, 0), (1, 6, 3, 0, 0), (1, 6, 4, 0, 0), (1, 6, 5, 0, 0);
create table dtStrangeWords2 (WordID integer, WordText text, Root text, Meaning text, Source text);
insert into dtStrangeWords2 values (1, 'غَرِيب', 'غرب', 'm', 's'), (2, 'Kitab', 'ktb', 'book', 's');
create table dtPlaces2 (PlaceID integer, Name text);
insert into dtPlaces2 values (1, 'مكة'), (2, 'المدينة'), (3, 'المسجد الحرام'), (9, 'مكان');
create table dtPlacesForms (PlaceID integer, PlaceForm text);
insert into dtPlacesForms values (1, 'بكة'), (1, 'أم القرى'), (2, 'يثرب'), (7, 'يتيم');
create table dtDates2 (DateID integer, Name text);
insert into dtDates2 values (1, 'يوم بدر'), (2, 'يوم أحد'), (9, 'يوم');
create table dtDatesForms (DateID integer, DateForm text);
insert into dtDatesForms values (1, 'غزوة بدر');
create table dtCommunities2 (CommID integer, Name text);
insert into dtCommunities2 values (1, 'الأنصار'), (2, 'قريش');
create table dtCommunitiesForms (CommID integer, CommForm text);
insert into dtCommunitiesForms values (2, 'بنو هاشم');
create table dtMatenNames (MatenNameID integer, Name text);
insert into dtMatenNames values (1, 'أبو بكر');
create table dtMatenNamesForms (MatenNameID integer, MatenNameForm text);
insert into dtMatenNamesForms values (1, 'الصديق');
create table dtPersons (PersonID integer, Name text);
insert into dtPersons values (1, 'عَلِيّ'), (2, 'علي بن أبي طالب'), (3, 'Zayd'), (20, 'مالك'), (21, 'شعبة');
create table dtText (TextNumber integer);
insert into dtText values (1), (2);
create table dtSanadChainRel (ChainID integer, TextNumber integer, OrderNumber integer);
insert into dtSanadChainRel values (100, 1, 1), (101, 2, 1), (102, 99, 1);
create table dtSanadChainEntries (ChainID integer, PersonID integer, OrderN integer);
insert into dtSanadChainEntries values (100, 1, 1), (100, 2, 2), (101, 3, 1), (102, 20, 1);
create table dtGarhGrade (GradeID integer, GradeStatement text);
insert into dtGarhGrade values (1, 'ثقة'), (2, 'ثقة ثبت'), (3, 'صدوق ربما وهم'), (4, 'ثبت ثقة ثقة'), (5, 'كذاب');
create table dtGarh (GarhID integer, GradeID integer, JudgerID integer, RawyID integer);
insert into dtGarh values (1, 1, 20, 1), (2, 2, 20, 2), (3, 3, 21, 3), (4, 4, 21, 1), (5, 5, 21, 2);
)SQL";

// Qt keeps connections in a process-wide registry keyed by name, so the fresh UUID keeps hosts
// that live at the same time apart.
CacheHost::CacheHost(const QString& sourceDb)
    : connection(QStringLiteral("ngram-test-") + QUuid::createUuid().toString())
{
    zvn::sql::registerSqliteDriver();
    // The copy has to come before the first database() call: QFile::copy does not overwrite a file
    // that already exists.
    if (!sourceDb.isEmpty())
        QFile::copy(sourceDb, file(QStringLiteral("6.bin")));
}

CacheHost::~CacheHost()
{
    {
        // This handle must be gone before removeDatabase(), which warns about a connection still
        // in use, hence the inner scope. The false stops Qt from opening the connection just to
        // close it.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

std::shared_ptr<CacheHost> CacheHost::withFixture()
{
    auto host = std::make_shared<CacheHost>();
    host->execScript(QString::fromUtf8(kCacheFixtureSql));
    // Loading the script called database() once per statement. From zero, a test counts only what
    // follows, such as 9 calls when nine caches are built.
    host->databaseCalls = 0;
    return host;
}

QSqlDatabase CacheHost::database()
{
    ++databaseCalls;
    // The registry holds the connection between calls, so an invalid handle means this is the
    // first one. Passing false leaves opening to the step below.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), connection);
        db.setDatabaseName(file(QStringLiteral("6.bin")));
    }
    if (!db.isOpen())
        db.open();
    return db;
}

bool CacheHost::exec(const QString& sql)
{
    QSqlQuery q(database());
    const bool ok = q.exec(sql);
    if (!ok)
        qWarning("fixture statement failed: %s", qPrintable(q.lastError().text()));
    return ok;
}

// Cuts at every semicolon, so no string literal in a script may contain one.
bool CacheHost::execScript(const QString& script)
{
    bool ok = true;
    for (const QString& statement : script.split(QLatin1Char(';'))) {
        // The blank piece after the last semicolon is skipped. exec() stands left of && so that
        // later statements still run after a failure, while the result stays false.
        if (!statement.trimmed().isEmpty())
            ok = exec(statement) && ok;
    }
    return ok;
}

void CacheHost::progress(const QString& text, qint32 value, qint32 maximum)
{
    progressLines.append(QStringLiteral("%1 %2/%3").arg(text).arg(value).arg(maximum));
}

void CacheHost::progress(qint32 value, qint32 maximum)
{
    progressLines.append(QStringLiteral("%1/%2").arg(value).arg(maximum));
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray CacheHost::read(const QString& name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void CacheHost::write(const QString& name, const QByteArray& bytes) const
{
    writeUnsealed(name, bytes);
    checksum::sealWhole(file(name), bytes);
}

// A checksum file already beside it stays untouched, which lets a test pair changed bytes with the
// old checksum.
void CacheHost::writeUnsealed(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}
