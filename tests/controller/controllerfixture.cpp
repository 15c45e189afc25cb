#include "controllerfixture.h"
#include "tests/testutil/testdata.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

namespace {
// Child processes report through the event dispatcher of an application.
void ensureApplication()
{
    testutil::coreApplication();
}
} // namespace

ProgramFolder::ProgramFolder()
    : segmentKey(QStringLiteral("zvnc-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    ensureApplication();
    QFile::copy(QStringLiteral(ZVNC_PATH), file(QStringLiteral("ZVNC")));
}

void ProgramFolder::write(const QString& name, const QByteArray& content) const
{
    QFile f(file(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

QByteArray ProgramFolder::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void ProgramFolder::addChild(const QString& name) const
{
    QFile::copy(QStringLiteral(FAKECHILD_PATH), file(name));
}

void ProgramFolder::setUp() const
{
    write(QStringLiteral("zvnc-k"), segmentKey.toUtf8());
    write(QStringLiteral("zvnc-zvn"), "fakeviewer\n");
    write(QStringLiteral("zvnc-ufn"), "  fakeupdater  ");
    addChild(QStringLiteral("fakeviewer"));
    addChild(QStringLiteral("fakeupdater"));
}

void ProgramFolder::plan(const QString& role, const QStringList& runs) const
{
    write(role + QStringLiteral(".plan"), runs.join(QLatin1Char('\n')).toUtf8());
}

QStringList ProgramFolder::logEntries() const
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{14}$"));
    QStringList out;
    for (const QString& line : QString::fromUtf8(read(QStringLiteral("ZVNC.log"))).split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty() && !stamp.match(line).hasMatch())
            out << line;
    }
    return out;
}

QStringList ProgramFolder::runs() const
{
    return QString::fromUtf8(read(QStringLiteral("runs.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void EndProcess::operator()(QProcess* p) const
{
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
    }
    delete p;
}

RunningProcess ProgramFolder::startController(const QStringList& args) const
{
    RunningProcess p(new QProcess);
    p->setProgram(file(QStringLiteral("ZVNC")));
    p->setArguments(args);
    p->setWorkingDirectory(path());
    p->start();
    p->waitForStarted();
    return p;
}

ControllerRun ProgramFolder::runController(const QStringList& args, int timeoutMs) const
{
    ControllerRun run;
    RunningProcess p = startController(args);
    run.finished = p->waitForFinished(timeoutMs);
    if (!run.finished) {
        p->kill();
        p->waitForFinished(5000);
    }
    run.exitCode = p->exitCode();
    run.exitStatus = p->exitStatus();
    run.standardOutput = p->readAllStandardOutput();
    return run;
}
