/*
 * Derives the program folder from the running executable's path by plain string cutting.
 */
#include "core/paths.h"

#include <QCoreApplication>

QString applicationDirPath()
{
    const QString file = QCoreApplication::applicationFilePath();
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString(QLatin1String("")) : file.left(slash);
}
