#include "app/hadithapplication.h"

#include "core/log.h"
#include "storage/db/database.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex databaseCreation;
}

zvn::Database* HadithApplication::database()
{
    QMutexLocker lock(&databaseCreation);
    // First asked for by the database check on the GUI thread, which then owns
    // the named connection.
    if (!databaseObject)
        databaseObject = new zvn::Database(dataFile(QStringLiteral("6.bin")));
    return databaseObject;
}

QSqlDatabase HadithApplication::getDatabase()
{
    return database()->get();
}

bool HadithApplication::checkDatabase()
{
    if (database()->check())
        return true;
    writeLog(QStringLiteral("HadithApplication::initialize() failed to get database connection"));
    return false;
}

bool HadithApplication::setDbProperty(const QString& name, const QString& value)
{
    return database()->setProperty(name, value);
}

QString HadithApplication::getDbProperty(const QString& name)
{
    return database()->property(name);
}
