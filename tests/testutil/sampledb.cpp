/*
 * Copies the sample 6.bin into a temporary folder and serves titles and head words from it over
 * one named connection. getDatabase() creates and opens that connection on first use, and the
 * destructor closes and unregisters it before the folder is removed. The connection name is fixed,
 * so two instances must not be alive together: the second would get the first one's file.
 */
#include "tests/testutil/sampledb.h"
#include "tests/testutil/testdata.h"

#include "storage/sql/sqlitedriver.h"

#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QVariant>

namespace {
const char* const kConnection = "dialogs-sample";
}

SampleDatabase::SampleDatabase()
{
    zvn::sql::registerSqliteDriver();
    const QString target = dir.filePath(QStringLiteral("6.bin"));
    copied = QFile::copy(testutil::sampleData() + QStringLiteral("/6.bin"), target);
    // QFile::copy carries over the source's permissions, so a read-only source would otherwise
    // leave a copy that cannot be written.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// The inner scope destroys the local handle before removeDatabase(), which warns about a
// connection still in use.
SampleDatabase::~SampleDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
}

QSqlDatabase SampleDatabase::getDatabase(bool* isOpen)
{
    // The false argument looks the connection up without opening it.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), QLatin1String(kConnection));
        db.setDatabaseName(dir.filePath(QStringLiteral("6.bin")));
    }
    if (!db.isOpen())
        db.open();
    if (isOpen)
        *isOpen = db.isOpen();
    return db;
}

// Title "A" with CachedHNUM 12 gives "A: 12", the digits following the default locale. An unknown
// text gives an empty string.
QString SampleDatabase::getTextTitle(qint32 textNumber)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("select r.RefTitle, t.CachedHNUM from dtText t join dtReferences r on r.REFID = t.REFID "
                             "where t.TextNumber = ?"));
    q.addBindValue(textNumber);
    if (!q.exec() || !q.next())
        return QString();
    return QStringLiteral("%1: %2").arg(q.value(0).toString(), QLocale().toString(q.value(1).toInt()));
}

QString SampleDatabase::getTextHeadWords(qint32 textNumber)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("select headWords from dtXmlText where TextNumber = ?"));
    q.addBindValue(textNumber);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}
