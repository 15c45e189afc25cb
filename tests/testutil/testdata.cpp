/*
 * Gives tests their own copies of the generated data and stage folders, whose locations come from
 * environment variables, along with small file, locale and application helpers. sampleData() makes
 * one copy per process and caches its path, while copySampleData() and copyStageFolder() copy from
 * the source anew at each call. The folder copiers carry on after a failed entry and report it in
 * their result, so a false return can leave a partly filled folder.
 */
#include "tests/testutil/testdata.h"

#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testutil {

namespace {

// The data folder the build generated (never changed by a program).
QString generatedData()
{
    return qEnvironmentVariable("ZVN_SAMPLE_DATA");
}

// Lists folders as well as files, so empty and hidden ones are copied too. Files already at the
// target are replaced, and other files there are left alone.
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    bool ok = true;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(it.filePath());
        // The copy stands before "&& ok": the other way round, one failure would make the rest of
        // the entries be skipped.
        if (it.fileInfo().isDir())
            ok = QDir().mkpath(target) && ok;
        else
            ok = (!QFile::exists(target) || QFile::remove(target)) && QFile::copy(it.filePath(), target) && ok;
    }
    return ok;
}

// QFile::copy refuses an existing target, so an older file is removed first. The target's folder
// must already exist.
bool copyFile(const QString& from, const QString& to)
{
    return (!QFile::exists(to) || QFile::remove(to)) && QFile::copy(from, to);
}

} // namespace

// The lock keeps two threads from making the copy twice. A failed copy is not tried again: the
// failure is added to the test that called first, and later callers just get the path.
QString sampleData()
{
    static QMutex lock;
    static std::unique_ptr<QTemporaryDir> copy;
    static QString path;
    QMutexLocker hold(&lock);
    if (!copy) {
        copy = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zvn-test-data-XXXXXX"));
        const QString from = generatedData();
        if (!copy->isValid())
            ADD_FAILURE() << "no temporary folder for the sample data";
        else if (from.isEmpty() || !QFileInfo(from).isDir())
            ADD_FAILURE() << "no generated data folder (ZVN_SAMPLE_DATA=" << from.toStdString() << ")";
        else if (!copyTree(from, copy->path()))
            ADD_FAILURE() << "could not copy the sample data into " << copy->path().toStdString();
        // Even on failure a real (empty) folder: an empty path would stand for
        // the working folder, which a test could then copy into itself.
        path = copy->isValid() ? copy->path() : QStringLiteral("/nonexistent/zvn-sample-data");
    }
    return path;
}

QString sampleFile(const QString& name)
{
    return sampleData() + QLatin1Char('/') + name;
}

// An empty names list means the whole folder. A name may be a file or a folder; for a file inside
// a subfolder, such as "a/b.bin", the folder a must already be in the target, since only folder
// itself is made here.
bool copySampleData(const QString& folder, const QStringList& names)
{
    const QString from = generatedData();
    if (from.isEmpty() || !QFileInfo(from).isDir())
        return false;
    if (names.isEmpty())
        return copyTree(from, folder);
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    for (const QString& n : names) {
        const QString source = from + QLatin1Char('/') + n;
        ok = (QFileInfo(source).isDir() ? copyTree(source, folder + QLatin1Char('/') + n)
                                        : copyFile(source, folder + QLatin1Char('/') + n))
             && ok;
    }
    return ok;
}

QString stageProgram(const QString& name)
{
    return qEnvironmentVariable("ZVN_STAGE_DIR") + QLatin1Char('/') + name;
}

bool copyStageFolder(const QString& folder, bool withData)
{
    const QString stage = qEnvironmentVariable("ZVN_STAGE_DIR");
    if (stage.isEmpty() || !QDir().mkpath(folder))
        return false;
    bool ok = true;
    // Without QDir::Dirs the stage folder's subfolders are left out; data comes from the generated
    // folder below, if asked for.
    const QFileInfoList files = QDir(stage).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : files) {
        // Only what the build lays out: the programs' own logs and settings stay behind.
        const QString n = f.fileName();
        // For instance ZVNI.log is passed over by its ending, settings.xml by its full name.
        if (n.endsWith(QLatin1String(".log")) || n == QLatin1String("settings.xml"))
            continue;
        const QString target = folder + QLatin1Char('/') + n;
        ok = copyFile(f.filePath(), target) && ok;
        if (f.isExecutable())
            QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser);
    }
    if (withData)
        ok = copySampleData(folder + QStringLiteral("/data")) && ok;
    return ok;
}

// The connection is returned unopened, so the caller opens it. Qt replaces an existing connection
// of the same name.
QSqlDatabase addDatabase(const QString& connection, const QString& file)
{
    zvn::sql::registerSqliteDriver();
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(zvn::sql::sqliteDriverName()), connection);
    db.setDatabaseName(file);
    return db;
}

// Reads the path from /proc, so it works on Linux before any application object exists. For a
// program /b/t/run, "data/6.bin" gives /b/t/data/6.bin.
QString programFile(const QString& name)
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + QLatin1Char('/') + name;
}

// argc and argv are static because Qt refers to them for the object's whole life. An application
// made elsewhere is returned as it is; one made here is not deleted.
QCoreApplication* coreApplication()
{
    static int argc = 1;
    static char name[] = "zvn-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

// Affects QLocale objects default-constructed afterwards, so call it before code that formats
// numbers through QLocale().
void useArabicLocale()
{
    QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    arabic.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(arabic);
}

// A folder that could not be made shows up as a failed open, so its own result is not checked.
bool putFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString& path, const QByteArray& missing)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : missing;
}

} // namespace testutil
