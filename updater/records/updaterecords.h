#pragma once
// Plain records passed between the update window, the update run, the
// protocol client and the package installer. Shared ones travel behind
// owning Ref handles; Result, Version and UpdateResult are copied by value.
#include "core/ref.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct Result {
    Result() = default;
    Result(bool isError, qint32 code, const QString& message) : isError(isError), code(code), message(message) {}

    bool isError = false;
    qint32 code = 0; // nothing reads it
    QString message; // English diagnostic, never shown
};

struct Version {
    Version() = default;
    Version(qint32 major, qint32 minor, qint32 build) : major(major), minor(minor), build(build) {}

    // "1.4.12": plain ASCII digits whatever the default locale, since the
    // text goes to the server and into "zvn-ver.xml".
    QString versionString() const;

    // Split at "." with empty parts dropped; 0.0.0 unless the first three
    // parts are whole numbers. Parts after the third are ignored.
    static Version fromText(const QString& text);

    bool operator==(const Version& o) const { return major == o.major && minor == o.minor && build == o.build; }
    bool operator!=(const Version& o) const { return !(*this == o); }
    bool operator<(const Version& o) const
    {
        return major != o.major ? major < o.major : minor != o.minor ? minor < o.minor : build < o.build;
    }

    qint32 major = 0;
    qint32 minor = 0;
    qint32 build = 0;
};

struct UpdateSettings {
    QString appDir;
    QStringList updatableDatabases;
    QStringList backupExclusions;
    Version version;
    QString softwareID;
    QString updateUrl;
    QString backupDir;
    QString downloadsDir;
    QString tempDir;
};

struct Update {
    QString name; // never filled
    Version version;
    QString packageFileName;
    Ref<UpdateSettings> settings;
    QByteArray chunkTable;
    bool downloaded = false;
    bool runFileAfterExit = false;
};

struct AvailableUpdates {
    Result result;
    QList<Ref<Update>> updates;

    QList<Ref<Update>> getUpdates() const { return updates; }
};

struct BackupSnapshot {
    // The snapshot folder's name for a start time: "yyyyMMddhhmmsszzz",
    // so two snapshots of one second still differ.
    static QString nameFor(const QDateTime& start);

    QString name;
    Ref<UpdateSettings> settings;
    qint32 restoreCount = 0;
    Result result;
};

struct UpdateResult {
    Version oldVersion;
    Version newVersion;
    Version latestVersion;
    QList<Version> failedUpdates;
    QList<Version> installedUpdates;
    Result result;
    bool runExe = false;
    bool canceled = false;
};
