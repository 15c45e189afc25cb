#include "app/hadithapplication.h"

#include "core/log.h"
#include "storage/db/database.h"

#include <QMutex>
#include <QMutexLocker>

#include <utility>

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
    // Earlier writes first, so a later one cannot land over this one.
    writePendingProperties();
    return database()->setProperty(name, value);
}

void HadithApplication::setDbPropertyLater(const QString& name, const QString& value)
{
    pendingProperties.append(qMakePair(name, value));
    if (jobs.isEmpty())
        writePendingProperties();
}

void HadithApplication::writePendingProperties()
{
    const QList<QPair<QString, QString>> pending = std::exchange(pendingProperties, {});
    for (const auto& property : pending)
        if (!database()->setProperty(property.first, property.second))
            writeLog(QStringLiteral("HadithApplication: the property %1 could not be written").arg(property.first));
}

QString HadithApplication::getDbProperty(const QString& name)
{
    for (auto it = pendingProperties.crbegin(); it != pendingProperties.crend(); ++it)
        if (it->first == name)
            return it->second;
    return database()->property(name);
}
