/*
 * Tells by name alone which files of a folder can be rebuilt, and deletes them. Both removers list
 * the folder once and test each name with isDerived or isLeftTemporary; the latter strips the
 * random suffix and asks isDerived about the rest.
 */
#include "core/derivedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace derivedfiles {

namespace {

QStringList filesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

bool isDerived(const QString& fileName)
{
    QString name = fileName;
    // A checksum file shares its target's fate: "1.bin.crc" is kept because "1.bin" is.
    if (name.endsWith(QLatin1String(".crc")))
        name.chop(4);
    if (name == QLatin1String("1.bin") || name == QLatin1String("6.bin"))
        return false;
    // The length test turns down a bare ".bin" or ".map".
    return name.size() > 4
           && (name.endsWith(QLatin1String(".bin")) || name.endsWith(QLatin1String(".ng"))
               || name.endsWith(QLatin1String(".map")));
}

bool isLeftTemporary(const QString& fileName)
{
    // QTemporaryFile's "XXXXXX": six letters or digits.
    static const QRegularExpression suffix(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch m = suffix.match(fileName);
    return m.hasMatch() && isDerived(m.captured(1));
}

bool removeAll(const QString& folder, QStringList* removed)
{
    bool ok = true;
    for (const QString& name : filesOf(folder)) {
        if (!isDerived(name))
            continue;
        if (QFile::remove(folder + QLatin1Char('/') + name)) {
            if (removed)
                removed->append(name);
        } else if (QFileInfo::exists(folder + QLatin1Char('/') + name)) {
            // A file already gone by now is no failure; the loop goes on past one that stays.
            ok = false;
        }
    }
    return ok;
}

void removeLeftTemporaries(const QString& folder, QStringList* removed)
{
    for (const QString& name : filesOf(folder))
        if (isLeftTemporary(name) && QFile::remove(folder + QLatin1Char('/') + name) && removed)
            removed->append(name);
}

} // namespace derivedfiles
