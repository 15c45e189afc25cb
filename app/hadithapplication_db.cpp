#include "app/hadithapplication.h"
#include "app/propertywriter.h"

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
    // Earlier writes first, so a later one cannot land over this one.
    if (propertyWriter)
        propertyWriter->pool.waitForDone();
    return database()->setProperty(name, value);
}

void HadithApplication::setDbPropertyLater(const QString& name, const QString& value)
{
    zvn::Database* db = database();
    if (!propertyWriter)
        propertyWriter.reset(new PropertyWriter);
    PropertyWriter* writer = propertyWriter.get();
    quint64 ask;
    {
        QMutexLocker lock(&writer->mutex);
        ask = ++writer->asked;
        writer->pending.insert(name, qMakePair(ask, value));
    }
    writer->pool.start([db, writer, name, value, ask]() {
        // A long read of a loading job can outlast one busy wait.
        bool written = false;
        for (int attempt = 0; attempt < 5 && !written; ++attempt)
            written = db->setProperty(name, value);
        if (!written)
            writeLog(QStringLiteral("HadithApplication: the property %1 could not be written").arg(name));
        QMutexLocker lock(&writer->mutex);
        const auto it = writer->pending.constFind(name);
        if (it != writer->pending.constEnd() && it->first == ask)
            writer->pending.erase(it);
    });
}

QString HadithApplication::getDbProperty(const QString& name)
{
    if (propertyWriter) {
        QMutexLocker lock(&propertyWriter->mutex);
        const auto it = propertyWriter->pending.constFind(name);
        if (it != propertyWriter->pending.constEnd())
            return it->second;
    }
    return database()->property(name);
}
