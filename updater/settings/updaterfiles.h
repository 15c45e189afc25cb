#pragma once
// The updater's files in the program folder: the version file "zvn-ver.xml",
// the backup exclusion list "zvnu-befs", the start-with-update marker
// "zvn-ru" and the log "ZVNU.log", and the settings filled from them.
#include "core/ref.h"
#include "updater/records/updaterecords.h"

#include <QString>
#include <QStringList>

// The product's identifier, sent with every request and matched against
// the packages' instructions.
extern const char* const UpdaterSoftwareID;

// The update server's base address (updateServerBase, client/) followed by "/update.aspx".
QString updaterUpdateUrl();

// The text of "zvn-ver.xml" for a version text: declaration and version
// element, no line break.
QString versionFileText(const QString& version);

// The file name of the running updater, without its folder: the backup
// leaves it out.
QString updaterExecutableName();

// Routes writeLog (core/log.h) to "ZVNU.log" in the program folder.
void startUpdaterLog();

// Rewrites "zvn-ver.xml" in the program folder; false when it cannot be
// opened for writing.
bool writeVersionFile(const QString& version);

// One folder's updater files. The program uses the program folder; tests
// point it elsewhere.
class UpdaterFolder {
public:
    UpdaterFolder();
    explicit UpdaterFolder(const QString& dir);

    QString dir() const { return folder; }
    // The folder, "/" unless it already ends with "/" or "\", then the name.
    QString filePath(const QString& name) const;

    // Reads a file of the folder whole as UTF-8; false (text untouched)
    // when it cannot be opened.
    bool readFile(const QString& name, QString& text) const;

    // The software identifier and the text of the version file's document
    // element (empty when the file is no XML); false when it cannot be read.
    bool readVersionInfo(QString& softwareID, QString& version) const;

    // The trimmed entries of an exclusion list, blank and "#" lines left
    // out, in file order; ok (may be null) tells whether it could be opened.
    QStringList readBackupExclusions(const QString& name, bool* ok) const;

    bool writeVersionFile(const QString& version) const;

    // The backup folder's name in the program folder.
    static QString backupDirName();

    // Deletes "zvn-ru" when present; true when it is gone afterwards.
    bool removeStartMarker() const;

    // Fills an empty settings record as the updater does at start:
    // appDir, version, server address, identifier, database, folders and
    // exclusions (the list's entries, then the fixed ones ending with the
    // executable's file name and the log). False, with only appDir set,
    // when the version file cannot be read: the updater then stops.
    bool fillSettings(UpdateSettings& settings, const QString& executableName) const;

private:
    QString folder;
};
