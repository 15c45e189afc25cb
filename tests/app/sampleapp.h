#pragma once
// A program folder of this test's own (its build folder) holding a copy of the
// sample data as data/ and a version file, and one application object over it
// with its settings read and its database checked, shared by a suite's cases.
#include "app/hadithapplication.h"
#include "core/log.h"
#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

namespace sampleapp {

inline QString programFile(const QString& name)
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + QLatin1Char('/') + name;
}

// The folders named are emptied first, data/ always; false when there is no
// sample data or the copy fails.
inline bool copySampleData(const QStringList& alsoCleared = {})
{
    const QString sample = qEnvironmentVariable("ZVN_SAMPLE_DATA");
    if (!QFile::exists(sample + QStringLiteral("/6.bin")) || !QFile::exists(sample + QStringLiteral("/1.bin")))
        return false;
    for (const QString& folder : QStringList{QStringLiteral("data")} + alsoCleared)
        QDir(programFile(folder)).removeRecursively();
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), sample, programFile(QStringLiteral("data"))});
    if (!cp.waitForFinished(60000) || cp.exitCode() != 0)
        return false;
    QFile version(programFile(QStringLiteral("zvn-ver.xml")));
    if (!version.open(QIODevice::WriteOnly)
        || version.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>2.0.0</version>\n") <= 0)
        return false;
    return true;
}

// The application of the copied folder, Arabic as the viewer sets it; `ready`
// says whether its settings and database were read.
inline HadithApplication* makeApplication(const char* programName, bool* ready)
{
    setLogFilePath(programFile(QStringLiteral("ZVNI.log")));
    zvn::sql::registerSqliteDriver();
    QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    arabic.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(arabic);
    static char name[64];
    qstrncpy(name, programName, sizeof name);
    static char* argv[2] = {name, nullptr};
    static int argc = 1;
    auto* app = new HadithApplication(argc, argv);
    *ready = app->readVersionFile() && app->initializeSettings() && app->checkDatabase();
    return app;
}

} // namespace sampleapp
