/*
 * Reads and writes the small files the updater keeps in one folder, and builds the settings of an
 * update run from them. The file functions of UpdaterFolder go through filePath, so the folder
 * given at construction decides where everything lands; the free writeVersionFile uses the program
 * folder. fillSettings ties the parts together: it needs a readable version file, while the
 * exclusion list may be absent. Writing the version goes through a temporary file, so the old file
 * stays whole until the new one replaces it.
 */
#include "updater/settings/updaterfiles.h"

#include "client/proxychecker.h"
#include "core/log.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QTextStream>

const char* const UpdaterSoftwareID = "net.example.zvn.encyclopedia";

namespace {
const char* const VersionFileName = "zvn-ver.xml";
const char* const ExclusionListName = "zvnu-befs";
const char* const StartMarkerName = "zvn-ru";
const char* const UpdaterLogName = "ZVNU.log";
} // namespace

QString updaterUpdateUrl()
{
    return updateServerBase() + QStringLiteral("/update.aspx");
}

// The version goes in as it stands, without XML escaping, so it must hold no markup characters.
// "2.1" gives <version>2.1</version>, which readVersionInfo reads back as "2.1".
QString versionFileText(const QString& version)
{
    return QStringLiteral("<?xml version='1.0' encoding='utf-8' standalone='yes'?><version>%1</version>").arg(version);
}

QString updaterExecutableName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void startUpdaterLog()
{
    setLogFileName(QString::fromLatin1(UpdaterLogName));
}

bool writeVersionFile(const QString& version)
{
    return UpdaterFolder().writeVersionFile(version);
}

UpdaterFolder::UpdaterFolder() : folder(applicationDirPath()) {}

UpdaterFolder::UpdaterFolder(const QString& dir) : folder(dir) {}

QString UpdaterFolder::filePath(const QString& name) const
{
    // Both separators count as an ending, so "C:/zvn/" and "C:\zvn\" get no second one, while
    // "C:/zvn" becomes "C:/zvn/name".
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool UpdaterFolder::readFile(const QString& name, QString& text) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    text = in.readAll();
    return true;
}

bool UpdaterFolder::readVersionInfo(QString& softwareID, QString& version) const
{
    QString content;
    if (!readFile(QString::fromLatin1(VersionFileName), content))
        return false;
    QDomDocument doc;
    doc.setContent(content); // text that is no XML leaves an empty root
    version = doc.documentElement().text();
    softwareID = QString::fromLatin1(UpdaterSoftwareID);
    // True means only that the file could be opened: a damaged file also ends here, with an empty
    // version text.
    return true;
}

QStringList UpdaterFolder::readBackupExclusions(const QString& name, bool* ok) const
{
    QStringList entries;
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return entries;
    }
    QTextStream in(&file); // the local 8-bit encoding, as the list is written
    while (!in.atEnd()) {
        // Trimming comes before the tests, so a line of blanks is dropped and an indented "#" line
        // still counts as a remark.
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        entries.append(line);
    }
    if (ok)
        *ok = true;
    return entries;
}

bool UpdaterFolder::writeVersionFile(const QString& version) const
{
    // Written beside and renamed: a kill or a full disk never leaves a
    // version file that cannot be read, which would stop every later start.
    const QString target = filePath(QString::fromLatin1(VersionFileName));
    // The comparison below is byte for byte, so a file with the same version but other spacing or
    // another declaration is written again.
    const QByteArray wanted = versionFileText(version).toUtf8();
    {
        // Already recorded (the run records it before its journal goes):
        // nothing to write, so nothing a kill could leave half done.
        QFile current(target);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == wanted)
            return true;
    }
    // Nothing reaches the target before commit(): each early return below drops the temporary file
    // and leaves the old version file in place.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray& text = wanted;
    if (file.write(text) != text.size())
        return false;
    // Read before commit(), while the old file is still there to ask. A first version file gets
    // read and write for its owner and read for the rest.
    const QFile::Permissions mode = QFile::exists(target)
                                        ? QFile::permissions(target)
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                              | QFile::ReadGroup | QFile::ReadOther;
    if (!file.commit())
        return false;
    QFile::setPermissions(target, mode);
    return true;
}

bool UpdaterFolder::removeStartMarker() const
{
    // A marker that is not there counts as success, so the call can be repeated.
    const QString marker = filePath(QString::fromLatin1(StartMarkerName));
    if (!QFile::exists(marker))
        return true;
    // Windows refuses to delete a read-only file, so write permission is given first.
    QFile::setPermissions(marker, QFile::ReadOwner | QFile::WriteOwner);
    return QFile::remove(marker);
}

QString UpdaterFolder::backupDirName()
{
    return QStringLiteral("backup");
}

bool UpdaterFolder::fillSettings(UpdateSettings& settings, const QString& executableName) const
{
    settings.appDir = folder;

    QString softwareID;
    QString versionText;
    if (!readVersionInfo(softwareID, versionText))
        return false;
    settings.version = Version::fromText(versionText);

    settings.updateUrl = updaterUpdateUrl();
    settings.softwareID = softwareID;
    settings.updatableDatabases = QStringList{QStringLiteral("data/6.bin")};
    settings.tempDir = QStringLiteral("temp");
    settings.backupDir = backupDirName();
    settings.downloadsDir = QStringLiteral("downloads");

    // No ok flag is passed: a list that cannot be opened counts as an empty one, and the fixed
    // entries below still apply.
    QStringList exclusions = readBackupExclusions(QString::fromLatin1(ExclusionListName), nullptr);
    // The controller's log goes on being written while the updater runs; a
    // restore must not wind it back.
    exclusions << settings.backupDir << settings.tempDir << settings.downloadsDir << executableName
               << QString::fromLatin1(UpdaterLogName) << QStringLiteral("ZVNC.log");
    settings.backupExclusions = exclusions;
    return true;
}
