#include "tests/app/appfixture.h"

#include "platform/sharedsegment.h"
#include "tests/testutil/controllersegment.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>
#include <sqlite3.h>

namespace {
// The folder of the running test binary, without an application object.
QString selfFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}
} // namespace

QString ProgramFolderTest::programFolder()
{
    return selfFolder();
}

QString ProgramFolderTest::programFile(const QString& name)
{
    return programFolder() + QLatin1Char('/') + name;
}

void ProgramFolderTest::writeProgramFile(const QString& name, const QByteArray& bytes)
{
    QFile f(programFile(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    f.write(bytes);
}

QByteArray ProgramFolderTest::readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void ProgramFolderTest::SetUp()
{
    savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    cleanProgramFolder();
}

void ProgramFolderTest::cleanProgramFolder()
{
    controller.reset();
    for (const char* name : {"ZVNI.log", "zvn-ver.xml", "zvnc-k"})
        QFile::remove(programFile(name));
    QFileInfo settings(programFile("settings.xml"));
    if (settings.isDir())
        QDir(settings.filePath()).removeRecursively();
    else
        QFile::remove(settings.filePath());
    QDir(programFile("data")).removeRecursively();
    setLogFileName(QStringLiteral("ZVNI.log")); // a new run for each test
}

void ProgramFolderTest::TearDown()
{
    controller.reset();
    qputenv("HOME", savedHome);
}

void ProgramFolderTest::writeVersion(const QByteArray& version)
{
    writeProgramFile("zvn-ver.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>" + version + "</version>\n");
}

void ProgramFolderTest::startController()
{
    QString key;
    controller = testutil::makeControllerSegment(QStringLiteral("zvn-app-test-"), &key);
    ASSERT_TRUE(controller);
    writeProgramFile("zvnc-k", key.toUtf8() + "\n");
}

void ProgramFolderTest::writeDatabase()
{
    ASSERT_TRUE(QDir().mkpath(programFile("data")));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(programFile("data/6.bin").toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE dtProperties(Name TEXT, Value TEXT)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}
