#include "readerstart.h"
#include "windowpinger.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>

#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace {

// A "<field>: <n> kB" line of a /proc file, in MB; -1 when it cannot be read.
double procMB(const QString& path, const QByteArray& field)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double peakMB(int pid)
{
    return procMB(QStringLiteral("/proc/%1/status").arg(pid), "VmHWM:");
}

// User and system CPU time of all the process's threads, in seconds; -1 once it has ended.
double cpuSeconds(int pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's closing parenthesis, from the state (field 3).
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13 || fields.at(0) == "Z")
        return -1;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double residentMB(int pid)
{
    return procMB(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString textProperty(Display* d, unsigned long window, Atom property)
{
    QString out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data && format == 8)
        out = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    if (data)
        XFree(data);
    return out;
}

// The viewer's main window ("Sandrel", maybe with its version; the splash
// has the name too), viewable: its id and its process.
bool findMainWindow(Display* d, unsigned long* window, int* pid)
{
    const Window root = DefaultRootWindow(d);
    const Atom splash = XInternAtom(d, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    for (unsigned long id : windowCardinals(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False))) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, id, &a) || a.map_state != IsViewable)
            continue;
        const QString title = textProperty(d, id, XInternAtom(d, "_NET_WM_NAME", False));
        if (title != QLatin1String("Sandrel") && !title.startsWith(QStringLiteral("Sandrel ")))
            continue;
        if (windowCardinals(d, id, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False)).contains(splash))
            continue;
        *window = id;
        const QList<unsigned long> p = windowCardinals(d, id, XInternAtom(d, "_NET_WM_PID", False));
        *pid = p.isEmpty() ? 0 : int(p.first());
        return true;
    }
    return false;
}

// Sends _NET_WM_PING to `window` and waits for its answer on the root window.
bool ping(Display* d, unsigned long window, long stamp, int ms)
{
    const Window root = DefaultRootWindow(d);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(d, "_NET_WM_PING", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(pingAtom);
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = long(window);
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        while (XPending(d)) {
            XEvent got;
            XNextEvent(d, &got);
            if (got.type == ClientMessage && got.xclient.window == root && got.xclient.message_type == protocols
                && Atom(got.xclient.data.l[0]) == pingAtom && got.xclient.data.l[1] == stamp)
                return true;
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, 2);
    }
    return false;
}

void closeWindow(Display* d, unsigned long window)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

} // namespace

double machineLoad()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

double dirtyMB()
{
    return procMB(QStringLiteral("/proc/meminfo"), "Dirty:");
}

bool layOutProgram(const QString& stage, const QString& program, const QString& data, QString* error)
{
    QDir().mkpath(program);
    for (const char* name : {"ZVN", "ZVNC", "ZVNU", "zvn-ver.xml", "zvnc-ufn", "zvnc-zvn"}) {
        const QString to = program + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(to);
        if (!QFile::copy(stage + QLatin1Char('/') + QLatin1String(name), to)) {
            *error = QStringLiteral("cannot copy %1 from %2").arg(QLatin1String(name), stage);
            return false;
        }
    }
    const QString link = program + QStringLiteral("/data");
    QFile::remove(link);
    if (!writeFile(program + QStringLiteral("/zvnc-k"),
                   "ZVN-MSG-bench-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLatin1() + "\n")
        || !QFile::link(data, link)) {
        *error = QStringLiteral("cannot lay out %1").arg(program);
        return false;
    }
    return true;
}

ReaderDisplay::ReaderDisplay() = default;

ReaderDisplay::~ReaderDisplay()
{
    for (QProcess* p : {&windowManager, &server}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill(), p->waitForFinished(5000);
        }
    }
}

bool ReaderDisplay::start(QString* error)
{
    // A display number nobody uses, without access control (local only).
    for (int n = 150; n < 200 && display.isEmpty(); ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
            || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        server.setProgram(QStringLiteral("/usr/bin/Xvfb"));
        server.setArguments({QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24")});
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start();
        if (!server.waitForStarted(5000))
            break;
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() && server.state() == QProcess::Running
               && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            QThread::msleep(20);
        if (server.state() == QProcess::Running)
            display = QStringLiteral(":%1").arg(n);
    }
    if (display.isEmpty()) {
        *error = QStringLiteral("Xvfb did not start");
        return false;
    }
    Display* d = nullptr;
    for (QDeadlineTimer deadline(15000); !d && !deadline.hasExpired(); QThread::msleep(50))
        d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d) {
        *error = QStringLiteral("cannot open %1").arg(display);
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    windowManager.setProcessEnvironment(env);
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start(QStringLiteral("/usr/bin/openbox"), {QStringLiteral("--sm-disable")});
    // The window manager is up when it names itself on the root window.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    bool up = false;
    for (QDeadlineTimer deadline(15000); !up && !deadline.hasExpired(); QThread::msleep(50))
        up = !windowCardinals(d, DefaultRootWindow(d), check).isEmpty();
    XCloseDisplay(d);
    if (!up)
        *error = QStringLiteral("openbox did not start");
    return up;
}

bool ReaderDisplay::measure(const QString& program, const QString& home, ReaderStart* out, QString* error,
                            bool untilIdle)
{
    QDir().mkpath(home);
    // No first-start invitation: it would stand between the start and the window.
    // A later start meets the preferences its earlier starts wrote, as a reader's does.
    const QString preferences = home + QStringLiteral("/.KVO-ZVN-2");
    if (!QFile::exists(preferences) && !writeFile(preferences, "SiteNotifyState=1\n")) {
        *error = QStringLiteral("cannot write the preferences");
        return false;
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("ZVN_SEGMENT_SUFFIX"), QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    env.insert(QStringLiteral("ZVN_UPDATE_BASE"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The allocator's settings pass through, for measuring them.
    for (const char* name : {"GLIBC_TUNABLES", "MALLOC_ARENA_MAX"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QLatin1String(name), qEnvironmentVariable(name));
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d) {
        *error = QStringLiteral("cannot open the display");
        return false;
    }
    // Qt answers to the root window under StructureNotify (the redirect is the window manager's).
    XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask | SubstructureNotifyMask);
    QProcess controller;
    controller.setProcessEnvironment(env);
    controller.setWorkingDirectory(program);
    controller.setStandardOutputFile(home + QStringLiteral("/output.txt"), QIODevice::Append);
    controller.setStandardErrorFile(home + QStringLiteral("/output.txt"), QIODevice::Append);
    out->load = machineLoad();
    out->dirtyMB = dirtyMB();
    QElapsedTimer clock;
    clock.start();
    controller.start(program + QStringLiteral("/ZVNC"), QStringList());
    if (!controller.waitForStarted(10000)) {
        XCloseDisplay(d);
        *error = QStringLiteral("ZVNC did not start");
        return false;
    }
    bool answered = false;
    unsigned long window = 0;
    int pid = 0;
    const QDeadlineTimer deadline(30 * 60 * 1000);
    long stamp = 1000;
    auto stopAll = [&]() {
        if (pid > 0)
            ::kill(pid, SIGKILL);
        controller.kill();
        controller.waitForFinished(5000);
    };
    while (!answered && !deadline.hasExpired()) {
        if (findMainWindow(d, &window, &pid)) {
            answered = ping(d, window, ++stamp, 1000);
            if (answered)
                out->answerMs = double(clock.nsecsElapsed()) / 1e6;
        } else {
            QThread::msleep(2);
        }
        if (controller.state() == QProcess::NotRunning && !answered)
            break;
    }
    if (!answered) {
        stopAll();
        XCloseDisplay(d);
        *error = QStringLiteral("no main window answered; see %1/ZVNI.log").arg(program);
        return false;
    }
    out->peakAtAnswerMB = peakMB(pid);
    std::fprintf(stderr, "  reader: window 0x%lx (pid %d) answered at %.0f ms\n", window, pid, out->answerMs);
    // Ten seconds of the run as the reader has it, then the window closed and
    // the time until the viewer ends.
    bool settleSet = false;
    const int settleMs = qEnvironmentVariableIntValue("ZVN_BENCH_STARTUP_SETTLE_MS", &settleSet);
    const QDeadlineTimer settled(settleSet ? settleMs : 10000);
    double peak = out->peakAtAnswerMB;
    bool ended = false;
    while (!settled.hasExpired() && !ended) {
        const double now = peakMB(pid);
        ended = now < 0;
        peak = qMax(peak, now);
        QThread::msleep(20);
    }
    if (ended) {
        controller.waitForFinished(10000);
        XCloseDisplay(d);
        *error = QStringLiteral("the viewer ended by itself; see %1/ZVNI.log").arg(program);
        return false;
    }
    out->residentSettledMB = residentMB(pid);
    out->peakSettledMB = qMax(peak, peakMB(pid));
    peak = out->peakSettledMB;
    if (untilIdle) {
        // Idle: under 50 ms of CPU time over a second, twice running.
        const QDeadlineTimer bound(10 * 60 * 1000);
        double last = cpuSeconds(pid);
        int quiet = 0;
        while (quiet < 2 && last >= 0 && !bound.hasExpired()) {
            QThread::msleep(1000);
            const double now = cpuSeconds(pid);
            quiet = now >= 0 && now - last < 0.05 ? quiet + 1 : 0;
            last = now;
        }
        if (last < 0 || bound.hasExpired()) {
            stopAll();
            XCloseDisplay(d);
            *error = QStringLiteral("the viewer ended or never went idle; see %1/ZVNI.log").arg(program);
            return false;
        }
        out->idleMs = double(clock.nsecsElapsed()) / 1e6 - out->answerMs - 2000;
        out->residentIdleMB = residentMB(pid);
        peak = qMax(peak, peakMB(pid));
    }
    QElapsedTimer closing;
    closing.start();
    closeWindow(d, window);
    const QDeadlineTimer end(10 * 60 * 1000);
    while (!end.hasExpired()) {
        const double now = peakMB(pid);
        if (now < 0) {
            ended = true;
            break;
        }
        peak = qMax(peak, now);
        QThread::msleep(5);
    }
    out->closeMs = double(closing.nsecsElapsed()) / 1e6;
    if (!ended) {
        std::fprintf(stderr, "  reader: the viewer did not end after its window was closed\n");
        ::kill(pid, SIGKILL);
    }
    out->peakRunMB = peak;
    if (!controller.waitForFinished(10000))
        controller.kill(), controller.waitForFinished(5000);
    XCloseDisplay(d);
    return true;
}
