#include "updatertestutil.h"

#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

LogCapture::LogCapture(const QString& path) : file(path)
{
    setLogFilePath(path);
}

QString LogCapture::text() const
{
    return QString::fromUtf8(readBytes(file));
}
