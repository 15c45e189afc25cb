#include "readerstart.h"

#include "tests/journeys/childprocess.h"
#include "tests/journeys/xsession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace {

double peakMB(int pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool isMainWindow(const XWindowInfo& w)
{
    return w.viewable && !w.splash && (w.title == QLatin1String("Sandrel") || w.title.startsWith(QStringLiteral("Sandrel ")));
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
    if (x)
        x->stop();
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

bool ReaderDisplay::start(QString* error)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zvn-reader-XXXXXX"));
    dir.setAutoRemove(false);
    folder = dir.path();
    x.reset(new XSession(folder));
    return x->start(error);
}

bool ReaderDisplay::measure(const QString& program, const QString& home, ReaderStart* out, QString* error)
{
    QDir().mkpath(home);
    // No first-start invitation: it would stand between the start and the window.
    if (!writeFile(home + QStringLiteral("/.KVO-ZVN-2"), "SiteNotifyState=1\n")) {
        *error = QStringLiteral("cannot write the preferences");
        return false;
    }
    QStringList env = x->environment();
    env << QStringLiteral("HOME=") + home << QStringLiteral("PATH=/usr/bin:/bin")
        << QStringLiteral("ZVN_SEGMENT_SUFFIX=") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8)
        << QStringLiteral("ZVN_UPDATE_BASE=http://127.0.0.1:9") << QStringLiteral("LANG=C.UTF-8")
        << QStringLiteral("QT_QPA_PLATFORM=xcb");
    Display* d = nullptr;
    for (const QString& e : env)
        if (e.startsWith(QStringLiteral("DISPLAY=")))
            d = XOpenDisplay(e.mid(8).toLocal8Bit().constData());
    if (!d) {
        *error = QStringLiteral("cannot open the display");
        return false;
    }
    // Qt answers to the root window under StructureNotify (the redirect is the window manager's).
    XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask | SubstructureNotifyMask);
    ChildProcess controller;
    QElapsedTimer clock;
    clock.start();
    if (!controller.start(program + QStringLiteral("/ZVNC"), {}, program, env, home + QStringLiteral("/output.txt"))) {
        XCloseDisplay(d);
        *error = QStringLiteral("ZVNC did not start");
        return false;
    }
    bool answered = false;
    XWindowInfo main;
    const QDeadlineTimer deadline(30 * 60 * 1000);
    long stamp = 1000;
    while (!answered && !deadline.hasExpired()) {
        if (x->waitForWindow(isMainWindow, 0, &main)) {
            answered = ping(d, main.id, ++stamp, 1000);
            if (answered)
                out->answerMs = double(clock.nsecsElapsed()) / 1e6;
        } else {
            QThread::msleep(2);
        }
        if (!controller.running() && !answered)
            break;
    }
    if (!answered) {
        controller.stopGroup();
        XCloseDisplay(d);
        *error = QStringLiteral("no main window answered; see %1/ZVNI.log").arg(program);
        return false;
    }
    out->peakAtAnswerMB = peakMB(main.pid);
    std::fprintf(stderr, "  reader: window 0x%lx (pid %d) answered at %.0f ms\n", main.id, main.pid, out->answerMs);
    // The run's peak: the window closed, the jobs finished, until the viewer ends.
    QThread::msleep(300);
    closeWindow(d, main.id);
    double peak = out->peakAtAnswerMB;
    const QDeadlineTimer end(10 * 60 * 1000);
    bool ended = false;
    while (!end.hasExpired()) {
        const double now = peakMB(main.pid);
        if (now < 0) {
            ended = true;
            break;
        }
        peak = qMax(peak, now);
        QThread::msleep(20);
    }
    if (!ended)
        std::fprintf(stderr, "  reader: the viewer did not end after its window was closed\n");
    out->peakRunMB = peak;
    controller.waitForExit(10000);
    controller.stopGroup();
    XCloseDisplay(d);
    return true;
}
