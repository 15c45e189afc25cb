#include "childprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// True while a live (not zombie) process is in group `group`. Orphans that end
// are reaped by init, maybe late, so their zombies must not count.
bool groupAlive(pid_t group)
{
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp ...; comm may hold spaces, so read after ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toInt() == group && fields.at(0) != "Z")
            return true;
    }
    return false;
}

} // namespace

ChildProcess::~ChildProcess()
{
    stopGroup();
}

bool ChildProcess::start(const QString& program, const QStringList& arguments, const QString& folder,
                         const QStringList& environment, const QString& outputFile, int keepFd)
{
    // Everything the child needs is prepared before fork: it only calls
    // async-signal-safe functions afterwards.
    std::vector<QByteArray> args{program.toLocal8Bit()};
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env;
    for (const QString& e : environment)
        env.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray dir = folder.toLocal8Bit();
    const QByteArray out = outputFile.toLocal8Bit();

    const int outFd = ::open(out.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (outFd < 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(outFd);
        return false;
    }
    if (pid == 0) {
        ::setsid();
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
        if (keepFd >= 0)
            ::fcntl(keepFd, F_SETFD, 0);
        if (::chdir(dir.constData()) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outFd);
    child = pid;
    finished = signalled = false;
    code = -1;
    // The group exists once the child has called setsid; until then a signal to
    // the group would miss it.
    QDeadlineTimer deadline(2000);
    while (::getpgid(pid) != pid && !deadline.hasExpired() && !reap(false))
        QThread::msleep(1);
    return true;
}

bool ChildProcess::reap(bool block)
{
    if (child < 0 || finished)
        return finished;
    int status = 0;
    const pid_t r = ::waitpid(child, &status, block ? 0 : WNOHANG);
    if (r != child)
        return false;
    finished = true;
    signalled = WIFSIGNALED(status);
    code = signalled ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return true;
}

bool ChildProcess::groupRunning() const
{
    return child > 0 && groupAlive(child);
}

bool ChildProcess::running()
{
    return child > 0 && !reap(false);
}

bool ChildProcess::waitForExit(int ms)
{
    if (child < 0)
        return false;
    QDeadlineTimer deadline(ms);
    while (!reap(false)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

void ChildProcess::stopGroup()
{
    if (child < 0)
        return;
    // The leader may be gone while programs it started still run in its group.
    if (groupAlive(child) && ::kill(-child, SIGTERM) == 0) {
        QDeadlineTimer deadline(3000);
        while (groupAlive(child) && !deadline.hasExpired()) {
            reap(false);
            QThread::msleep(10);
        }
        ::kill(-child, SIGKILL);
    }
    if (!finished) {
        ::kill(child, SIGKILL);
        reap(true);
    }
}
