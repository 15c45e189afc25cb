#include "programfolder.h"

#include "xsession.h"

#include "tests/testutil/testdata.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

namespace {

bool writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return false;
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

ProgramFolder::ProgramFolder() : segmentSuffix(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8)) {}

ProgramFolder::~ProgramFolder()
{
    stop();
}

QString ProgramFolder::path(const QString& name) const
{
    return root.filePath(QStringLiteral("program/") + name);
}

QString ProgramFolder::dataPath(const QString& name) const
{
    return path(QStringLiteral("data/") + name);
}

QString ProgramFolder::homePath(const QString& name) const
{
    return root.filePath(QStringLiteral("home/") + name);
}

bool ProgramFolder::layOut(QString* error)
{
    if (!root.isValid() || !QFile::exists(testutil::stageProgram(QStringLiteral("ZVN")))) {
        *error = QStringLiteral("no stage folder with the viewer: ") + testutil::stageProgram(QString());
        return false;
    }
    if (!testutil::copyStageFolder(path(), true)) {
        *error = QStringLiteral("could not copy the stage folder and the sample data");
        return false;
    }
    for (const char* folder : {"home", "tmp", "runtime", "bin"})
        QDir(root.path()).mkpath(QLatin1String(folder));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The controller's message segment is named by this file.
    bool ok = writeFile(path(QStringLiteral("zvnc-k")), "ZVN-MSG-journey-" + segmentSuffix.toLatin1() + "\n");
    // The controller starts the viewer through this launcher, which loads the
    // journeys' probe into it and notes its exit status (the controller does
    // not pass it on).
    ok = ok
         && writeFile(path(QStringLiteral("zvn-run")),
                      "#!/bin/sh\nLD_PRELOAD=\"$ZVN_JOURNEY_PROBE_LIB\" \"$(dirname \"$0\")/ZVN\"\n"
                      "echo $? > \"$(dirname \"$0\")/ZVN.exit\"\n",
                      true);
    ok = ok && writeFile(path(QStringLiteral("zvnc-zvn")), "zvn-run\n");
    // A browser that only notes what it was asked to open.
    ok = ok
         && writeFile(root.filePath(QStringLiteral("bin/xdg-open")),
                      "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/../browser.txt\"\n", true);
    if (!ok)
        *error = QStringLiteral("could not write the program folder's files");
    return ok;
}

bool ProgramFolder::startController(const XSession& x)
{
    QFile::remove(path(QStringLiteral("ZVN.exit")));
    QStringList env = x.environment();
    env << QStringLiteral("PATH=") + root.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin")
        << QStringLiteral("HOME=") + root.filePath(QStringLiteral("home"))
        // Segment names of this folder's own; Qt's key files of them, and any
        // other temporary file, stay inside the journey's folder.
        << QStringLiteral("ZVN_SEGMENT_SUFFIX=") + segmentSuffix
        << QStringLiteral("TMPDIR=") + root.filePath(QStringLiteral("tmp"))
        << QStringLiteral("XDG_RUNTIME_DIR=") + root.filePath(QStringLiteral("runtime"))
        // The update check at every start meets a closed local port, never the network.
        << QStringLiteral("ZVN_UPDATE_BASE=")
               + (updateBase.isEmpty() ? QStringLiteral("http://127.0.0.1:9") : updateBase)
        << QStringLiteral("LANG=C.UTF-8") << QStringLiteral("QT_QPA_PLATFORM=xcb")
        << QStringLiteral("ZVN_JOURNEY_PROBE=") + probeSocket()
        << QStringLiteral("ZVN_JOURNEY_PROBE_LIB=") + probeLibraries() << extraEnvironment;
    // The sanitizer build's settings (leak suppressions) reach the programs too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            env << QLatin1String(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    // Nothing here draws with GL; under the sanitizers Qt's GLX probe would
    // load Mesa's driver, which keeps memory and is unloaded before the leak
    // report, out of any suppression's reach.
    if (!QString::fromUtf8(ZVN_JOURNEY_SANITIZER_RUNTIME).isEmpty())
        env << QStringLiteral("QT_XCB_GL_INTEGRATION=none");
    return control.start(path(QStringLiteral("ZVNC")), {}, path(), env, root.filePath(QStringLiteral("output.txt")));
}

QString ProgramFolder::probeLibraries()
{
    // In the sanitizer build the address sanitizer's runtime must come first
    // among the libraries the viewer loads, ahead of the probe.
    const QString runtime = QString::fromUtf8(ZVN_JOURNEY_SANITIZER_RUNTIME);
    const QString probe = QString::fromUtf8(ZVN_JOURNEY_PROBE_LIB);
    return runtime.isEmpty() ? probe : runtime + QLatin1Char(' ') + probe;
}

QString ProgramFolder::probeSocket() const
{
    return root.filePath(QStringLiteral("probe.sock"));
}

int ProgramFolder::viewerExitCode() const
{
    bool ok = false;
    const int code = readFile(path(QStringLiteral("ZVN.exit"))).trimmed().toInt(&ok);
    return ok ? code : -1;
}

bool ProgramFolder::browserAsked() const
{
    return QFile::exists(root.filePath(QStringLiteral("browser.txt")));
}

QString ProgramFolder::viewerLog(qint64 from) const
{
    return QString::fromUtf8(readFile(path(QStringLiteral("ZVNI.log"))).mid(int(from)));
}

bool ProgramFolder::waitForBuilds(int ms, qint64 from) const
{
    const QString done = QStringLiteral("background job ( FTSHelper::load ) finished");
    for (QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(50))
        if (viewerLog(from).contains(done))
            return true;
    return viewerLog(from).contains(done);
}

qint64 ProgramFolder::logSize() const
{
    return QFileInfo(path(QStringLiteral("ZVNI.log"))).size();
}

QString ProgramFolder::output() const
{
    return QString::fromUtf8(readFile(root.filePath(QStringLiteral("output.txt"))));
}

QString ProgramFolder::preferences() const
{
    return QString::fromUtf8(readFile(homePath(QStringLiteral(".KVO-ZVN-2"))));
}

FolderState ProgramFolder::dataState() const
{
    FolderState out;
    QDirIterator it(dataPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        FileState s;
        s.sha1 = QCryptographicHash::hash(readFile(it.filePath()), QCryptographicHash::Sha1);
        s.size = it.fileInfo().size();
        s.modified = it.fileInfo().lastModified();
        out.insert(QDir(dataPath()).relativeFilePath(it.filePath()), s);
    }
    return out;
}

QStringList added(const FolderState& before, const FolderState& after)
{
    QStringList out;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            out << it.key();
    return out;
}

QStringList changed(const FolderState& before, const FolderState& after)
{
    QStringList out;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()) || after.value(it.key()) != it.value())
            out << it.key();
    return out;
}
