#include "app/hadithapplication.h"

#include "core/aside.h"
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
    // Earlier writes first, so a later one cannot land over this one; an
    // earlier one of this name that could not be written is older than it.
    writePendingProperties();
    for (int i = pendingProperties.size() - 1; i >= 0; --i)
        if (pendingProperties.at(i).first == name)
            pendingProperties.removeAt(i);
    return database()->setProperty(name, value);
}

void HadithApplication::setDbPropertyLater(const QString& name, const QString& value)
{
    pendingProperties.append(qMakePair(name, value));
    if (jobs.isEmpty())
        writePendingProperties(true);
}

void HadithApplication::writePendingProperties(bool aside)
{
    if (pendingProperties.isEmpty())
        return;
    const QList<QPair<QString, QString>> pending = std::exchange(pendingProperties, {});
    // The commit syncs the journal and the file, which on a busy disk takes
    // from milliseconds to a second. The user's input waits meanwhile, so no
    // transaction of the window's meets this one.
    bool written = false;
    if (aside)
        aside::run(&asideThreadPool, [&]() { written = database()->setProperties(pending); });
    else
        written = database()->setProperties(pending);
    if (written)
        return;
    // Kept for the next try (the next job's end, at the latest the end of the run).
    pendingProperties = pending + pendingProperties;
    QStringList names;
    for (const auto& property : pending)
        names << property.first;
    writeLog(QStringLiteral("HadithApplication: the properties %1 could not be written").arg(names.join(", ")));
}

QString HadithApplication::getDbProperty(const QString& name)
{
    for (auto it = pendingProperties.crbegin(); it != pendingProperties.crend(); ++it)
        if (it->first == name)
            return it->second;
    return database()->property(name);
}
