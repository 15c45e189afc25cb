/*
 * Installs a downloaded update: checks the package, extracts it, then carries out the commands of
 * its index.xml in document order. A path named by a command goes through pathInside, against the
 * program folder for targets and the extract folder for sources, and an empty result fails the
 * command. The first failing command ends the run, and install takes back nothing that earlier
 * commands changed. SQL runs in a transaction that also records a mark, so a command already
 * committed is skipped in a later run.
 */
#include "updater/install/updateinstaller.h"

#include "core/derivedfiles.h"
#include "core/log.h"
#include "storage/archive/rxzip.h"
#include "storage/db/database.h"
#include "storage/sql/sqlitedriver.h"
#include "updater/download/safefile.h"
#include "updater/fs/filesystemutils.h"
#include "updater/package/packagesignature.h"
#include "updater/package/updatepackage.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Given to a plain file just before it is removed, because some platforms refuse to delete a
// read-only file.
const QFile::Permissions RemovablePermissions = QFile::ReadOwner | QFile::WriteOwner;
// Ordinary permissions for a file an update wrote: nobody else may write it.
const QFile::Permissions InstalledPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions ExecutePermissions = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
const QFile::Permissions ReadPermissions = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;

// Qt keeps its connections under their names. An SQLite command adds this name and removes it
// again before it returns, so two commands must not run at the same time.
const char* const ConnectionName = "UPDATEDB";

// A QPointer turns null when its object is destroyed, so text for a progress object that is gone
// is dropped instead of reaching a dead pointer.
void line(const QPointer<OperationProgress>& p, const QString& text)
{
    if (p)
        p->addDescriptionLine(text);
}

void lineBreak(const QPointer<OperationProgress>& p)
{
    if (p)
        p->addNewLine();
}

// An empty result makes pathInside return empty too, so a command without a program folder fails
// instead of working on a path relative to the current directory.
QString appDirOf(const Ref<Update>& update)
{
    return update.isNull() || update->settings.isNull() ? QString() : update->settings->appDir;
}

// Qt takes an empty directory path for the current directory, so an empty one is not handed to
// removeDir.
void removeExtractFolder(const PackagePaths& paths)
{
    if (!paths.extractFolder.isEmpty())
        FileSystemUtils::removeDir(paths.extractFolder);
}

// The tables a package's statements write, as SQLite names them while it
// prepares them (triggers' statements included).
struct WrittenTables {
    // Kept in lower case, since SQLite table names ignore case: Books and books are one entry.
    QSet<QString> names;
    void add(const char* table)
    {
        if (table)
            names.insert(QString::fromUtf8(table).toLower());
    }
    // Every table of the database feeds some derived file, except the
    // stored properties, the install marks and SQLite's own.
    QStringList sources() const
    {
        QStringList out;
        for (const QString& name : names)
            if (name != QLatin1String("dtproperties") && name != QLatin1String("zvnu_applied")
                && !name.startsWith(QLatin1String("sqlite_")))
                out << name;
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The package's SQL is meant for the program's own database: it may not
// attach (and so create) a file anywhere else.
int ownDatabaseOnly(void* written, int action, const char* first, const char* second, const char*, const char*)
{
    // SQLite calls this while it compiles a statement, so a table counts as written even if the
    // statement then changes no row. SQLITE_DENY makes the compile fail, which
    // processSQLiteCommand handles like any failing statement. CREATE TABLE also reports an insert
    // into SQLite's own schema table, a name that sources() drops again.
    auto* tables = static_cast<WrittenTables*>(written);
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
        tables->add(first);
        break;
    // Here first is the database and second the table: altering Books reports main and Books. For
    // the actions above, first is the table or view itself.
    case SQLITE_ALTER_TABLE:
        tables->add(second);
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

// db must be open, as the driver has no connection to hand out before that. SQLite keeps written
// as a raw pointer, so it must outlive the connection. On false the caller gives up before any
// statement runs.
bool restrictToOwnDatabase(const QSqlDatabase& db, WrittenTables* written)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection || sqlite3_set_authorizer(connection, ownDatabaseOnly, written) != SQLITE_OK)
        return false;
    // No attached database at all, so VACUUM INTO cannot write a copy elsewhere.
    sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
    return true;
}

const char* const FileSystemError = "File system error when installing update.";
const char* const DatabaseError = "Database error when installing update.";

} // namespace

// Joins a package path to base, or returns an empty string when the path is refused; callers test
// for that. With base /opt/app, data\a.db gives /opt/app/data/a.db, while ../a.db, /etc/a.db and
// C:/a.db give an empty string.
QString UpdateInstaller::pathInside(const QString& base, const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (base.isEmpty() || rel.isEmpty() || rel.startsWith(QLatin1Char('/'))
        || (rel.size() > 1 && rel.at(1) == QLatin1Char(':')))
        return QString();
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A part that is exactly .. refuses the path, even in data/../a.db, which would end up inside.
    // A name that merely contains two dots, like a..b, passes.
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return QString();
    }
    const QString root = QDir::cleanPath(base);
    const QString full = QDir::cleanPath(root + QLatin1Char('/') + rel);
    // The added slash keeps /opt/app2 from passing as part of /opt/app. It also refuses a path
    // such as . that names base itself, so delete-folder cannot be pointed at the whole program
    // folder that way.
    if (!full.startsWith(root + QLatin1Char('/')))
        return QString();
    // The text stays inside; a link on the way could still lead out. The
    // deepest part that exists, resolved, must lie inside the resolved base.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // An empty canonical path means that base does not exist or does not resolve. If nothing is
    // there at all, there is no link below it to follow and the joined text stands; a dangling
    // link is refused.
    if (realRoot.isEmpty())
        return QFileInfo(root).exists() || QFileInfo(root).isSymLink() ? QString() : full;
    // Climbs to the nearest existing part: for new/sub/a.txt with neither folder made yet, probe
    // ends at base itself and passes. A dangling link stops the climb too; its canonical path is
    // empty, so it is refused. A link at full itself is resolved as well, and refused if it leads
    // outside.
    QString probe = full;
    while (probe.size() > root.size() && !QFileInfo(probe).exists() && !QFileInfo(probe).isSymLink())
        probe = QFileInfo(probe).absolutePath();
    const QString real = QFileInfo(probe).canonicalFilePath();
    if (real.isEmpty() || (real != realRoot && !real.startsWith(realRoot + QLatin1Char('/'))))
        return QString();
    return full;
}

bool UpdateInstaller::checkPackageSignature(const QString& packageFile)
{
    const PackageSignature::Check check = PackageSignature::verify(packageFile, PackageSignature::publicKey());
    if (check == PackageSignature::Valid)
        return true;
    const char* reason = check == PackageSignature::Unsigned       ? "not signed"
                         : check == PackageSignature::BadSignature ? "signature does not match"
                                                                   : "unreadable";
    writeLog(QStringLiteral("[UpdateInstaller] package refused, %1: %2").arg(QLatin1String(reason), packageFile));
    return false;
}

// A failure returns Result(true, 0, message); success and cancel both return a plain Result().
// Commands carried out before a cancel or failure stay done. Once extraction has been tried, every
// way out removes the extract folder.
Result UpdateInstaller::install(Ref<Update> update, QPointer<OperationProgress> progress)
{
    if (update.isNull() || update->settings.isNull())
        return Result(true, 0, QStringLiteral("update package doesn't exist"));
    const Version& v = update->version;
    lineBreak(progress);
    line(progress, QStringLiteral(" تركيب التحديث %1 ..")
                       .arg(QStringLiteral("%L1.%L2.%L3").arg(v.major).arg(v.minor).arg(v.build)));
    progress::caption(progress, QStringLiteral("التركيب:"));
    progress::update(progress, 0, QString());

    if (progress::cancelled(progress)) {
        line(progress, QStringLiteral("تم إلغاء التركيب."));
        return Result();
    }
    if (!update->downloaded) {
        line(progress, QStringLiteral("لا يمكن تركيب تحديث لم يتم تحميله."));
        line(progress, QStringLiteral("إلغاء التركيب.."));
        return Result(true, 0, QStringLiteral("update package doesn't exist"));
    }
    const PackagePaths paths(*update);
    // Nothing of a package is read, let alone run, before its release
    // signature holds.
    if (!paths.isValid() || SafeFile::verifyWithTable(paths.packageFile, update->chunkTable) < 0
        || !checkPackageSignature(paths.packageFile)) {
        line(progress, QStringLiteral("فشلت عملية فحص ملف التحديث."));
        line(progress, QStringLiteral("إلغاء التركيب.."));
        return Result(true, 0, QStringLiteral("update package is corrupted."));
    }
    if (!extractPackage(paths.packageFile, paths.tempFolder, progress)) {
        line(progress, QStringLiteral("إلغاء التركيب .."));
        removeExtractFolder(paths);
        return Result(true, 0, QStringLiteral("failed to extract downloaded update package."));
    }
    // extractPackage has left its own caption and a full bar, so both are set back before the
    // commands start.
    progress::caption(progress, QStringLiteral("التركيب:"));
    progress::update(progress, 0, QString());
    if (progress::cancelled(progress)) {
        line(progress, QStringLiteral("تم إلغاء التركيب."));
        removeExtractFolder(paths);
        return Result();
    }

    progress::description(progress, QStringLiteral(" تنفيذ إجراءات التحديث .. "));
    // Opened only to tell a file that cannot be opened from one that does not parse, since the two
    // give different messages. readScrambledXml takes the path, so the file is closed again first.
    QFile instructions(paths.instructionFile);
    if (!instructions.open(QIODevice::ReadOnly)) {
        writeLog(
            QStringLiteral("[UpdateInstaller::install] failed to open index.xml file. %1").arg(paths.instructionFile));
        lineBreak(progress);
        line(progress, QStringLiteral("فشل البرنامج فى فتح ملف التحديث الذي تم تحميله."));
        removeExtractFolder(paths);
        return Result(true, 0, QStringLiteral("failed to open update package"));
    }
    instructions.close();
    QDomDocument document;
    if (!readScrambledXml(paths.instructionFile, document)
        || document.documentElement().nodeName() != QLatin1String("updateSet")) {
        lineBreak(progress);
        line(progress, QStringLiteral("خطأ عند معالجة التحديث."));
        removeExtractFolder(paths);
        return Result(true, 0, QStringLiteral("invalid xml format."));
    }

    const QString extractFolder = paths.extractFolder;
    // Shared way out for a command that fails. The details are logged before the call; message is
    // what the caller of install receives.
    auto failed = [&](const QString& message) {
        lineBreak(progress);
        line(progress, QStringLiteral("فشلت عملية تركيب التحديث."));
        removeExtractFolder(paths);
        return Result(true, 0, message);
    };

    const QDomElement root = document.documentElement();
    // Counts SQLite commands over all blocks that apply, not per block. The number becomes part of
    // the mark, so it must come out the same when the package is run again; following document
    // order gives that.
    int sqlCommands = 0;
    for (QDomNode blockNode = root.firstChild(); !blockNode.isNull(); blockNode = blockNode.nextSibling()) {
        const QDomElement block = blockNode.toElement();
        if (block.isNull() || block.nodeName() != QLatin1String("update") || !updateBlockApplies(block, *update)
            || !block.hasChildNodes())
            continue;
        const int n = block.childNodes().count();
        int k = 0;
        // A block whose first node is no element carries out nothing.
        QDomNode node = block.firstChild();
        if (!node.isElement())
            continue;
        for (; !node.isNull(); node = node.nextSibling(), ++k) {
            // k counts comments and other non-element nodes as well, to match n. With four nodes
            // the bar shows 0, 25, 50 and 75.
            progress::update(progress, qint32(100.0 * k / n), QString());
            if (progress::cancelled(progress)) {
                lineBreak(progress);
                line(progress, QStringLiteral("تم إلغاء التحديث."));
                removeExtractFolder(paths);
                return Result();
            }
            if (!node.isElement())
                continue;
            const QDomElement command = node.toElement();
            const QString name = command.nodeName();
            const QString path = command.attribute(QStringLiteral("path"));
            // A file command sets ok, logLine and, where needed, message; the check after the
            // chain does the logging and leaves. The SQLite branch logs for itself and goes
            // straight on to the next node.
            bool ok = true;
            QString logLine;
            QString message = QString::fromLatin1(FileSystemError);
            if (name == QLatin1String("replace-file")) {
                const bool isExe = command.attribute(QStringLiteral("isExe")).toLower() == QLatin1String("true");
                ok = processReplaceFileCommand(update, extractFolder, path, isExe);
                logLine = QStringLiteral("[UpdateInstaller::install] failed to replace file %1");
            } else if (name == QLatin1String("delete-file")) {
                ok = processDeleteFileCommand(update, path);
                logLine = QStringLiteral("[UpdateInstaller::install] Failed to delete-file: %1");
            } else if (name == QLatin1String("run-file")) {
                // Nothing is started here: the path is written down, and runFileAfterExit is set
                // once that has worked.
                ok = processRunFileCommand(update, path);
                logLine = QStringLiteral("[UpdateInstaller::install] Failed to run-file: %1");
                message = QStringLiteral("Failed to run specified executable file.");
                if (ok)
                    update->runFileAfterExit = true;
            } else if (name == QLatin1String("delete-folder")) {
                ok = processDeleteFolderCommand(update, path);
                logLine = QStringLiteral("[UpdateInstaller::install] Failed to delete-folder: %1");
            } else if (name == QLatin1String("replace-folder")) {
                ok = processReplaceFolderCommand(update, extractFolder, path, progress);
                logLine = QStringLiteral("[UpdateInstaller::install] Failed to replace-folder: %1");
            } else if (name == QLatin1String("setExe")) {
                ok = processSetExePermissionCommand(update, path);
                logLine = QStringLiteral("[UpdateInstaller::install] Failed to set Exe permission: %1");
            } else if (name == QLatin1String("SQLite")) {
                const QString database = command.attribute(QStringLiteral("database"));
                const QString sqlFile = command.attribute(QStringLiteral("sql-file"));
                QStringList statements;
                // A sql-file takes the place of inline statements, which are then not looked at.
                // It is part of the package, so it is looked up in the extract folder and not in
                // the program folder.
                if (!sqlFile.isEmpty()) {
                    const QString sqlPath = pathInside(extractFolder, sqlFile);
                    if (sqlPath.isEmpty() || !readExternalSQLiteStatmentsFile(sqlPath, statements)) {
                        writeLog(QStringLiteral(
                            "[UpdateInstaller::install] failed to read external SQLite statements file."));
                        return failed(QString::fromLatin1(DatabaseError));
                    }
                } else {
                    // Nodes other than sql-stmt are logged and passed over, XML comments included;
                    // they do not fail the command.
                    for (QDomNode s = command.firstChild(); !s.isNull(); s = s.nextSibling()) {
                        if (s.nodeName() == QLatin1String("sql-stmt")) {
                            if (s.firstChild().isText())
                                statements << s.firstChild().toText().data();
                        } else {
                            writeLog(QStringLiteral(
                                "[UpdateInstaller::install] <Sqlite> tag should contain only <sql-stmt> tags"));
                        }
                    }
                }
                writeLog(QStringLiteral("[UpdateInstaller::install] SQLite statements execution. "
                                        "Database:%1,\tExternal-file:%2,\tStatements-count:%3.")
                             .arg(database, sqlFile)
                             .arg(statements.size()));
                ++sqlCommands;
                // For softwareID Abc, version 1.0.1 and the second SQLite command the mark is "abc
                // 1.0.1 sql 2". The ID is put in lower case so that its spelling does not make a
                // new mark.
                const QString mark = QStringLiteral("%1 %2 sql %3")
                                         .arg(update->settings->softwareID.toLower(), update->version.versionString())
                                         .arg(sqlCommands);
                if (!processSQLiteCommand(update, database, statements, progress, mark)) {
                    writeLog(QStringLiteral("[UpdateInstaller::install] failed to execute SQLite statements. "
                                            "database:%1,\tExternal-file:%2,\tstatements-count:%3.")
                                 .arg(database, sqlFile)
                                 .arg(statements.size()));
                    return failed(QString::fromLatin1(DatabaseError));
                }
                continue;
            } else {
                // An unknown element is passed over without a log line and does not stop the
                // install.
                continue;
            }
            if (!ok) {
                writeLog(logLine.arg(path));
                return failed(message);
            }
        }
    }
    removeExtractFolder(paths);
    line(progress, QStringLiteral("تم تركيب التحديث بنجاح."));
    return Result();
}

// Unpacks the whole package into folder, which is made if needed. On false, files already unpacked
// are not removed here; clearing up is left to install.
bool UpdateInstaller::extractPackage(const QString& packagePath, const QString& folder,
                                     QPointer<OperationProgress> progress)
{
    progress::description(progress, QStringLiteral("استخراج ملفات التحديث .."));
    progress::caption(progress, QStringLiteral("استخراج:"));
    progress::update(progress, 0, QString());
    bool ok;
    {
        RXZip archive(nullptr);
        if (!archive.open(packagePath)) {
            lineBreak(progress);
            line(progress, QStringLiteral("فشلت عملية استخراج الملفات."));
            writeLog(
                QStringLiteral("[UpdateInstaller::extractPackage] failed to open update package: %1").arg(packagePath));
            return false;
        }
        QDir().mkpath(folder);
        ok = archive.extractAll(folder, progress);
        archive.close();
    }
    if (ok) {
        progress::update(progress, 100, QString());
        line(progress, QStringLiteral("تم."));
        return true;
    }
    lineBreak(progress);
    line(progress, QStringLiteral("فشلت عملية استخراج الملفات."));
    writeLog(QStringLiteral("[UpdateInstaller::extractPackage] failed to extract downloaded update package "
                            "contents to: %1")
                 .arg(folder));
    return false;
}

// Appends to statements and returns true even when the file holds no sql-stmt; the command then
// commits just its mark. False means that the XML could not be read or has no root element.
bool UpdateInstaller::readExternalSQLiteStatmentsFile(const QString& path, QStringList& statements)
{
    QDomDocument document;
    if (!readScrambledXml(path, document) || document.documentElement().isNull())
        return false;
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.nodeName() == QLatin1String("sql-stmt")) {
            if (node.firstChild().isText())
                statements << node.firstChild().toText().data();
        } else {
            writeLog(QStringLiteral(
                "[UpdateInstaller::readExternalSQLiteStatmentsFile] <Sqlite> tag should contain only <sql-stmt> tags"));
        }
    }
    return true;
}

bool UpdateInstaller::processReplaceFileCommand(Ref<Update> update, const QString& extractFolder, const QString& path,
                                                bool isExe)
{
    const QString target = pathInside(appDirOf(update), path);
    const QString source = pathInside(extractFolder, path);
    if (target.isEmpty() || source.isEmpty())
        return false;
    const QFileInfo targetInfo(target);
    if (!targetInfo.dir().exists())
        QDir().mkpath(targetInfo.absolutePath());
    // An executable that is replaced keeps its execute bits.
    bool executable = isExe;
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        // Read before the permissions are set for removal, as that step drops the execute bits. An
        // old file with 0755 is replaced by one with 0755 even without isExe; one with 0644 stays
        // 0644 unless isExe is true.
        executable = executable || (QFile::permissions(target) & QFile::ExeOwner);
        // setPermissions follows a link and would change the file it points to, so a link is
        // removed as it is.
        if (!targetInfo.isSymLink())
            QFile::setPermissions(target, RemovablePermissions);
        if (!QFile::remove(target)) {
            writeLog(
                QStringLiteral("[UpdateInstaller::processReplaceFileCommand] file removal failed: %1").arg(target));
            return false;
        }
    }
    // QFile::copy does not overwrite, which is why the old file had to go first. It also brings
    // the source's mode along, so the wanted permissions are set afterwards.
    if (!QFile::copy(source, target)) {
        writeLog(QStringLiteral("[UpdateInstaller::processReplaceFileCommand] file copy failed: %1").arg(target));
        return false;
    }
    const QFile::Permissions wanted = InstalledPermissions | (executable ? ExecutePermissions : QFile::Permissions());
    if (!QFile::setPermissions(target, wanted)) {
        writeLog(QStringLiteral("[UpdateInstaller::processReplaceFileCommand] permission setting failed for file: %1")
                     .arg(target));
        return false;
    }
    return true;
}

bool UpdateInstaller::processDeleteFileCommand(Ref<Update> update, const QString& path)
{
    const QString target = pathInside(appDirOf(update), path);
    if (target.isEmpty())
        return false;
    const QFileInfo info(target);
    // A file that is already gone counts as deleted, so running the package again does not fail
    // here.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!info.isSymLink())
        QFile::setPermissions(target, RemovablePermissions);
    return QFile::remove(target);
}

bool UpdateInstaller::processDeleteFolderCommand(Ref<Update> update, const QString& path)
{
    const QString target = pathInside(appDirOf(update), path);
    if (target.isEmpty())
        return false;
    // Nothing at the path counts as success, as does a plain file there, which is left in place.
    if (QFileInfo(target).isDir() && !FileSystemUtils::removeDir(target)) {
        writeLog(
            QStringLiteral("[UpdateInstaller::processDeleteFolderCommand] directory removal failed: %1").arg(target));
        return false;
    }
    return true;
}

bool UpdateInstaller::processReplaceFolderCommand(Ref<Update> update, const QString& extractFolder, const QString& path,
                                                  QPointer<OperationProgress> progress)
{
    const QString target = pathInside(appDirOf(update), path);
    const QString source = pathInside(extractFolder, path);
    if (target.isEmpty() || source.isEmpty())
        return false;
    // The old folder goes first, so that files the new one lacks do not stay behind.
    if (QFileInfo(target).isDir() && !FileSystemUtils::removeDir(target)) {
        writeLog(
            QStringLiteral("[UpdateInstaller::processReplaceFolderCommand] directory removal failed: %1").arg(target));
        return false;
    }
    // The copy is given the parent because source ends in the same folder name as target: for
    // data/img, the program's data folder is passed and img comes from source.
    const QString parent = QFileInfo(target).absolutePath();
    if (!FileSystemUtils::copyDirectory(parent, source, QStringList(), progress)) {
        writeLog(
            QStringLiteral("[UpdateInstaller::processReplaceFolderCommand] directory copy failed: %1").arg(parent));
        return false;
    }
    return true;
}

bool UpdateInstaller::processSetExePermissionCommand(Ref<Update> update, const QString& path)
{
    const QString target = pathInside(appDirOf(update), path);
    // Unlike in the delete commands, a missing file is a failure here.
    if (target.isEmpty() || !QFileInfo::exists(target))
        return false;
    // Readable and, on this system, executable for everybody.
    const QFile::Permissions wanted = ReadPermissions | ExecutePermissions;
    // Bits are only added: a file with 0640 gets 0555 on top and ends at 0755. A file that has
    // them all is left untouched, so no change of mode can fail on it.
    const QFile::Permissions p = QFile::permissions(target);
    if ((p & wanted) == wanted)
        return true;
    if (!QFile::setPermissions(target, p | wanted)) {
        writeLog(
            QStringLiteral("[UpdateInstaller::processSetExePermissionCommand] permission setting failed for file: %1")
                .arg(target));
        return false;
    }
    return true;
}

// Runs the statements of one command on a database that the settings list as updatable. An empty
// mark leaves out the record of applied commands. A cancel returns true, like success, after the
// transaction is rolled back.
bool UpdateInstaller::processSQLiteCommand(Ref<Update> update, const QString& database, const QStringList& statements,
                                           QPointer<OperationProgress> progress, const QString& mark)
{
    if (update.isNull() || update->settings.isNull() || update->settings->updatableDatabases.isEmpty())
        return false;
    if (!update->settings->updatableDatabases.contains(database)) {
        writeLog(QStringLiteral("[UpdateInstaller::processSQLiteCommand] database name not specified"));
        return false;
    }
    const QString file = pathInside(update->settings->appDir, database);
    const QString connection = QString::fromLatin1(ConnectionName);

    zvn::sql::registerSqliteDriver();
    bool ok = true;
    // opened stays true only while there is work to commit. A cancel, or a mark that is found,
    // turns it false with ok still true, which skips both the statements and the commit.
    // appliedBefore tells the second case from the first.
    bool opened = false;
    bool appliedBefore = false;
    // Declared outside the block because the connection writes into it until it is closed, and its
    // names are read afterwards.
    WrittenTables written;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(zvn::sql::sqliteDriverName()), connection);
        // SQLite can create a missing file on open, so existence is checked before opening; a
        // wrong name could otherwise yield a new, empty database.
        db.setDatabaseName(file);
        // The key under which the viewer enciphers this file.
        if (file.isEmpty() || !QFileInfo::exists(file) || !db.open(QString(), zvn::Database::key())
            || !restrictToOwnDatabase(db, &written)) {
            writeLog(QStringLiteral("[UpdateInstaller::processSQLiteCommand] failed to open database %1")
                         .arg(update->settings->appDir + QLatin1Char('/') + database));
            ok = false;
        } else {
            opened = true;
            QSqlQuery query(db);
            query.setForwardOnly(true);
            // Set before the transaction starts, as SQLite does not change this inside one.
            query.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            // Without a transaction a command with a mark fails, since mark and statements could
            // not commit together. With an empty mark the statements still run, each kept as soon
            // as it is done.
            const bool inTransaction = db.transaction();
            // The mark and the statements commit together: a retry after a
            // kill or a failure neither fails on them nor runs them twice.
            if (!mark.isEmpty()) {
                bool applied = false;
                ok = inTransaction
                     && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS zvnu_applied (mark TEXT PRIMARY KEY)"));
                if (ok) {
                    query.prepare(QStringLiteral("SELECT 1 FROM zvnu_applied WHERE mark = ?"));
                    query.addBindValue(mark);
                    ok = query.exec();
                    applied = ok && query.next();
                }
                if (ok && applied) {
                    // Releases the SELECT so that it is not still reading when the transaction
                    // ends.
                    query.clear();
                    db.rollback();
                    // A command with no statements cannot have changed a table, so it leaves the
                    // derived files alone.
                    appliedBefore = !statements.isEmpty();
                    writeLog(QStringLiteral("[UpdateInstaller::processSQLiteCommand] already applied: %1").arg(mark));
                    opened = false;
                } else if (ok) {
                    // The mark goes in ahead of the statements; a rollback in a later step takes
                    // it out again.
                    query.prepare(QStringLiteral("INSERT INTO zvnu_applied (mark) VALUES (?)"));
                    query.addBindValue(mark);
                    ok = query.exec();
                }
                if (!ok) {
                    writeLog(QStringLiteral("[UpdateInstaller::processSQLiteCommand] cannot record the mark: %1")
                                 .arg(query.lastError().text()));
                    query.clear();
                    if (inTransaction)
                        db.rollback();
                }
            }
            const int n = statements.size();
            for (int i = 1; i <= n && ok && opened; ++i) {
                // With three statements the bar shows 25, 50 and 75; dividing by n + 1 leaves the
                // rest for the commit.
                progress::update(progress, qint32(double(i) / (n + 1) * 100), QStringLiteral("Executing statements"));
                // ok stays true, so a cancel is no failure; with opened false, neither the commit
                // nor the removal of derived files takes place.
                if (progress::cancelled(progress)) {
                    query.clear();
                    if (inTransaction)
                        db.rollback();
                    writeLog(QStringLiteral("[UpdateInstaller::processSQLiteCommand] execution canceled by user."));
                    opened = false;
                    break;
                }
                const QString& statement = statements.at(i - 1);
                if (!query.exec(statement)) {
                    // Taken before clear(), which resets the query and its error.
                    const QString error = query.lastError().text();
                    query.clear();
                    if (inTransaction)
                        db.rollback();
                    writeLog(QStringLiteral("[UpdateInstaller::processSQLiteCommand] Failed to execute query: %1\r\n%2")
                                 .arg(statement, error));
                    ok = false;
                }
            }
            if (ok && opened) {
                // A statement still in progress can make COMMIT fail, so the last one is released
                // first.
                query.clear();
                if (inTransaction) {
                    ok = db.commit();
                    writeLog(ok ? QStringLiteral("[UpdateInstaller::processSQLiteCommand] Changes commited")
                                : QStringLiteral("[UpdateInstaller::processSQLiteCommand] commit failed: %1")
                                      .arg(db.lastError().text()));
                    if (!ok)
                        db.rollback();
                }
            }
        }
        db.close();
    }
    // Qt wants the QSqlDatabase and QSqlQuery objects of a connection gone before it is removed;
    // the block above ends here for that reason.
    QSqlDatabase::removeDatabase(connection);
    // The viewer builds its derived files from these tables once and then
    // trusts them; changed tables would leave it reading the old texts. They
    // go inside the same journal (a restore brings them back with the
    // database), and the next start builds them again. Statements applied
    // before are taken to have changed them: they may have, unseen now.
    const QStringList changed = written.sources();
    // When the mark was found, the statements were not compiled in this run, so changed is empty
    // and appliedBefore has to stand in for it. A command that wrote only dtproperties leaves the
    // files in place, as sources() drops that name.
    if (ok && (appliedBefore || (opened && !changed.isEmpty()))) {
        const QString folder = QFileInfo(file).absolutePath();
        QStringList removed;
        // A commit has already gone through by now, in this run or an earlier one. With a mark, a
        // repeated run on this database finds it, sets appliedBefore and so tries the removal
        // again.
        if (!derivedfiles::removeAll(folder, &removed)) {
            writeLog(QStringLiteral("[UpdateInstaller::processSQLiteCommand] the derived files of %1 cannot be removed")
                         .arg(folder));
            return false;
        }
        writeLog(
            QStringLiteral("[UpdateInstaller::processSQLiteCommand] tables changed (%1): derived files removed: %2")
                .arg(appliedBefore ? QStringLiteral("applied before") : changed.join(QStringLiteral(", ")),
                     removed.join(QStringLiteral(", "))));
    }
    return ok;
}

// Writes the full path of the file as UTF-8 to zvnc-efn in the program folder. Truncate lets a
// later run-file replace an earlier one, so one path is kept. The path is tested before the open,
// so a refused one leaves the note as it was.
bool UpdateInstaller::processRunFileCommand(Ref<Update> update, const QString& path)
{
    const QString appDir = appDirOf(update);
    const QString target = pathInside(appDir, path);
    QFile file(appDir + QStringLiteral("/zvnc-efn"));
    if (target.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        writeLog(QStringLiteral("[UpdateInstaller::processRunFileCommand] failed to open proces-run-file: %1")
                     .arg(file.fileName()));
        return false;
    }
    file.write(target.toUtf8());
    file.close();
    return true;
}
