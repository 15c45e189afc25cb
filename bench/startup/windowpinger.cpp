/*
 * Measures how long a window of another process takes to answer pings, by sending them over X from
 * a thread of its own. start() launches run() on that thread, which finds the window, sends one
 * ping at a time and appends each to `done`; longestWait() then works on a copy of that list.
 * `done` has no lock, so pings() is to be called after stop() has joined the thread. X errors
 * reach the loop through the flag windowError.
 */
#include "windowpinger.h"

#include <QList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <poll.h>
#include <time.h>

QList<unsigned long> windowCardinals(Display* d, unsigned long window, unsigned long property)
{
    QList<unsigned long> out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib hands items of format 32 over as an array of unsigned long, 8 bytes each on 64-bit
    // Linux, hence the cast below. At most 4096 items are read; a property that is not set gives
    // an empty list.
    if (XGetWindowProperty(d, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            out << reinterpret_cast<unsigned long*>(data)[i];
    if (data)
        XFree(data);
    return out;
}

namespace {

// The process's viewable top-level window that takes _NET_WM_PING and is not the splash.
unsigned long windowOf(Display* d, qint64 pid)
{
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    const Atom splash = XInternAtom(d, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    for (unsigned long id : windowCardinals(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False))) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, id, &a) || a.map_state != IsViewable)
            continue;
        // A window that does not state its process has an empty list here and is passed over.
        if (!windowCardinals(d, id, XInternAtom(d, "_NET_WM_PID", False)).contains((unsigned long)pid))
            continue;
        if (windowCardinals(d, id, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False)).contains(splash))
            continue;
        Atom* protocols = nullptr;
        int n = 0;
        bool pings = false;
        if (XGetWMProtocols(d, id, &protocols, &n)) {
            pings = std::find(protocols, protocols + n, ping) != protocols + n;
            XFree(protocols);
        }
        if (pings)
            return id;
    }
    return 0;
}

// A window that goes while it is pinged (the viewer closing it) is an X error,
// which Xlib's own handler ends the process for; here it only means "look again".
std::atomic<bool> windowError{false};

// Xlib's error handler holds for the whole process and takes no user data, so the flag is a
// global.
int noteError(Display*, XErrorEvent*)
{
    windowError = true;
    return 0;
}

} // namespace

WindowPinger::~WindowPinger()
{
    stop();
}

double WindowPinger::monotonicMs()
{
    timespec t{};
    // A clock reading of 12 s and 500000 ns gives 12000.5.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void WindowPinger::start(const QString& display, qint64 pid)
{
    // Assigning to a thread that is still joinable would end the process, and `done` may be
    // cleared only once its writer is gone.
    stop();
    done.clear();
    stopping = false;
    thread = std::thread([this, display, pid] { run(display, pid); });
}

void WindowPinger::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void WindowPinger::run(QString display, qint64 pid)
{
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d)
        return;
    const auto previousHandler = XSetErrorHandler(noteError);
    const Window root = DefaultRootWindow(d);
    // The answer goes to the root window (the window manager's redirect aside).
    XSelectInput(d, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(d, "_NET_WM_PING", False);
    unsigned long window = 0;
    long stamp = 5000;
    while (!stopping) {
        if (!window) {
            window = windowOf(d, pid);
            if (!window) {
                poll(nullptr, 0, 10);
                continue;
            }
        }
        Ping p;
        p.sentMs = monotonicMs();
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(pingAtom);
        // Each ping has its own number, the first 5001, so a late answer to an earlier ping is not
        // taken for this one's.
        e.xclient.data.l[1] = ++stamp;
        e.xclient.data.l[2] = long(window);
        windowError = false;
        XSendEvent(d, window, False, NoEventMask, &e);
        // Waits until the server has handled the send, so that an error for a vanished window has
        // set the flag before it is tested.
        XSync(d, False);
        if (windowError) {
            window = 0;
            continue;
        }
        while (!stopping && p.answeredMs == 0) {
            while (XPending(d)) {
                XEvent got;
                XNextEvent(d, &got);
                if (got.type == ClientMessage && got.xclient.window == root && got.xclient.message_type == protocols
                    && Atom(got.xclient.data.l[0]) == pingAtom && got.xclient.data.l[1] == stamp)
                    p.answeredMs = monotonicMs();
                if (got.type == DestroyNotify && got.xdestroywindow.window == window)
                    window = 0;
            }
            if (p.answeredMs == 0) {
                // The queue is empty here, so waiting on the socket misses no event; the limit of
                // 1 ms keeps `stopping` and the window check alive.
                pollfd f{ConnectionNumber(d), POLLIN, 0};
                poll(&f, 1, 1);
            }
            if (!window)
                break;
            // The window may go without a word to the root (the window manager reparents it).
            if (p.answeredMs == 0 && monotonicMs() - p.sentMs > 1000) {
                XWindowAttributes a;
                windowError = false;
                // A window that still exists but is stalled keeps its ping waiting, so a long
                // stall is measured in full.
                if (!XGetWindowAttributes(d, window, &a) || windowError)
                    window = 0;
                XSync(d, False);
                if (windowError)
                    window = 0;
            }
        }
        // A ping cut short by stop() or by the window's end is kept with answeredMs 0, which
        // longestWait() passes over.
        done.append(p);
        // The 10 ms count from the sending: an answer after 4 ms leaves a wait of 6, one after 30
        // ms none.
        const double next = p.sentMs + 10;
        const double now = monotonicMs();
        if (now < next)
            poll(nullptr, 0, int(next - now + 0.5));
    }
    // Closing may still report errors, so the old handler comes back afterwards.
    XCloseDisplay(d);
    XSetErrorHandler(previousHandler);
}

double WindowPinger::longestWait(const QVector<Ping>& pings, double fromMs, double toMs, double skipFromMs,
                                 double skipToMs, double* sentMs)
{
    double longest = 0;
    for (const Ping& p : pings) {
        if (p.answeredMs == 0)
            continue;
        // Any overlap counts, and with the whole wait: for the span 100 to 200, a ping sent at 90
        // and answered at 150 gives 60.
        if (p.answeredMs < fromMs || p.sentMs > toMs)
            continue;
        if (skipToMs > skipFromMs && p.answeredMs >= skipFromMs && p.sentMs <= skipToMs)
            continue;
        if (p.answeredMs - p.sentMs > longest) {
            longest = p.answeredMs - p.sentMs;
            if (sentMs)
                *sentMs = p.sentMs;
        }
    }
    return longest;
}
