#pragma once
// Installs downloaded update packages: checks and extracts a package into the
// temp folder, carries out the commands of its applying instruction blocks
// on the program folder and reads its backup exclusions. Stateless.
#include "core/ref.h"
#include "storage/archive/operationprogress.h"
#include "updater/records/updaterecords.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class UpdateInstaller {
public:
    // Installs one downloaded package into the program folder. A cancel is
    // no error; the caller tells it from success by the progress flags.
    static Result install(Ref<Update> update, QPointer<OperationProgress> progress);

    // Extracts the whole archive into folder.
    static bool extractPackage(const QString& packagePath, const QString& folder, QPointer<OperationProgress> progress);
    // Appends the "sql-stmt" texts of a scrambled SQL file.
    static bool readExternalSQLiteStatmentsFile(const QString& path, QStringList& statements);

    // The commands. Every "path" is relative to the program folder (and to
    // the extract folder for a source); one that leads outside it fails.
    static bool processReplaceFileCommand(Ref<Update> update, const QString& extractFolder, const QString& path,
                                          bool isExe);
    static bool processDeleteFileCommand(Ref<Update> update, const QString& path);
    static bool processDeleteFolderCommand(Ref<Update> update, const QString& path);
    static bool processReplaceFolderCommand(Ref<Update> update, const QString& extractFolder, const QString& path,
                                            QPointer<OperationProgress> progress);
    static bool processSetExePermissionCommand(Ref<Update> update, const QString& path);
    // All statements in one transaction on one of the updatable databases,
    // opened with the database key. A non-empty mark is recorded in the
    // table "zvnu_applied" by the same transaction; a mark already there
    // means the statements ran before, and they are not run again.
    static bool processSQLiteCommand(Ref<Update> update, const QString& database, const QStringList& statements,
                                     QPointer<OperationProgress> progress, const QString& mark = QString());
    // Names the program the controller starts once the updater has ended.
    static bool processRunFileCommand(Ref<Update> update, const QString& path);

    // base + "/" + relative when that stays below base (no absolute path, no
    // "..", not base itself, no link on the way that leads out); else empty.
    static QString pathInside(const QString& base, const QString& relative);

    // True when the package file carries a valid release signature; logs why not.
    static bool checkPackageSignature(const QString& packageFile);

    // Appends the texts of the package's first "befs" list; true when its
    // "index.xml" was found and read with the root "updateSet".
    static bool readPackageExclusions(Ref<Update> update, QStringList& out);

    // The version a package installs, read from its signed "index.xml": the
    // one version its "update" blocks for this product name. Damaged: not
    // signed, altered or unreadable; Unclear: none, or more than one.
    enum class PackageVersion { Found, Damaged, Unclear };
    static PackageVersion readPackageVersion(Ref<Update> update, Version& out);
};
