#include "core/log.h"

#include "core/paths.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

namespace {
// Jobs on the thread pool log too: one lock keeps entries and the run header whole.
QMutex& logMutex()
{
    static QMutex m;
    return m;
}
bool firstEntry = true;
QString fileName = QStringLiteral("ZVNI.log");
QString fixedPath;

QString pathLocked()
{
    if (!fixedPath.isEmpty())
        return fixedPath;
    return applicationDirPath() + QLatin1Char('/') + fileName;
}
} // namespace

void setLogFileName(const QString& name)
{
    QMutexLocker lock(&logMutex());
    fileName = name;
    fixedPath.clear();
    firstEntry = true;
}

void setLogFilePath(const QString& absolutePath)
{
    QMutexLocker lock(&logMutex());
    fixedPath = absolutePath;
    firstEntry = true;
}

QString logFilePath()
{
    QMutexLocker lock(&logMutex());
    return pathLocked();
}

void writeLog(const QString& line)
{
    QMutexLocker lock(&logMutex());
    QFile file(pathLocked());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // lost; the header waits for the first entry that lands
    QTextStream out(&file);
    // UTF-8, not the local code page: the Arabic of every entry reads the same on any machine.
    out.setCodec("UTF-8");
    if (firstEntry) {
        out << "\r\n" << logTimestamp() << "\r\n";
        firstEntry = false;
    }
    out << line << "\r\n";
    out.flush();
    file.close();
}

void logMessage(const QString& place, const QString& message)
{
    writeLog(QStringLiteral("[%1]::%2").arg(place).arg(message));
}

QString logTimestamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const QChar z(QLatin1Char('0'));
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(d.year(), 4, 10, z)
        .arg(d.month(), 2, 10, z)
        .arg(d.day(), 2, 10, z)
        .arg(t.hour(), 2, 10, z)
        .arg(t.minute(), 2, 10, z)
        .arg(t.second(), 2, 10, z);
}

QString currentTimeStamp()
{
    // C locale: the default locale writes Arabic-Indic digits.
    return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMddhhmmss"));
}
