/*
 * Converts versions to and from dotted text and builds snapshot folder names, without letting the
 * default locale change the digits.
 */
#include "updater/records/updaterecords.h"

#include "core/digits.h"

#include <QLocale>

QString Version::versionString() const
{
    // Plain %1 formats numbers in the C locale; %L1 would follow the default locale instead.
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
}

Version Version::fromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return Version();
    qint32 numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parseNumber(parts.at(i), &ok, 10);
        if (!ok)
            return Version();
    }
    return Version(numbers[0], numbers[1], numbers[2]);
}

QString BackupSnapshot::nameFor(const QDateTime& start)
{
    // The C locale keeps the digits ASCII under the Arabic default locale.
    return QLocale::c().toString(start, QStringLiteral("yyyyMMddhhmmsszzz"));
}
