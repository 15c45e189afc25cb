/*
 * Runs a private X display for the journeys, and lets them inspect and drive the windows on it.
 * start() writes a cookie, launches Xvfb, learns the display number over a pipe, opens the
 * connection dpy and then launches openbox; each step relies on the one before it. Window and
 * picture queries go through dpy and the helpers in the unnamed namespace, while input is sent by
 * separate xdotool processes. A recording runs the same helpers on a second thread with its own
 * connection and hands its pictures back through frames once that thread is joined.
 */
#include "xsession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

namespace {

// Xlib's own handler ends the process on any error; a window that closes while
// it is looked at is normal here.
int ignoreXError(Display*, XErrorEvent*)
{
    // Xlib ignores this value. The failed request itself reports a zero status or no data, and the
    // helpers below check for that.
    return 0;
}

// Creates the atom when no client has named it yet, so a query made before the window manager is
// up finds an absent property instead of using an invalid atom.
Atom atom(Display* d, const char* name)
{
    return XInternAtom(d, name, False);
}

// A window property as a list of 32-bit items (atoms, windows, cardinals).
QList<unsigned long> longProperty(Display* d, Window w, Atom property)
{
    // The list stays empty when the window is gone, the property is absent or its items are not 32
    // bits wide, so callers treat these cases alike.
    QList<unsigned long> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        // Xlib hands out 32-bit items as C longs, which take 8 bytes each on 64-bit Linux; reading
        // them as 32-bit integers would split each item in two.
        const auto* items = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            out << items[i];
    }
    // Xlib can return a buffer even when the format is not the wanted one, so it is freed whether
    // or not it was read.
    if (data)
        XFree(data);
    return out;
}

QString textProperty(Display* d, Window w, Atom property)
{
    QString out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data && format == 8)
        out = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    if (data)
        XFree(data);
    return out;
}

// Takes the connection as a parameter so that the recording thread can pass its own instead of
// dpy.
QList<XWindowInfo> listWindows(Display* d)
{
    QList<XWindowInfo> out;
    const Window root = DefaultRootWindow(d);
    const Atom maxH = atom(d, "_NET_WM_STATE_MAXIMIZED_HORZ");
    const Atom maxV = atom(d, "_NET_WM_STATE_MAXIMIZED_VERT");
    const Atom splashType = atom(d, "_NET_WM_WINDOW_TYPE_SPLASH");
    // The window manager keeps this list on the root window. Without a window manager it is
    // missing and no windows are reported.
    for (unsigned long id : longProperty(d, root, atom(d, "_NET_CLIENT_LIST"))) {
        XWindowAttributes a;
        // A window may close after the list was read; it is left out and the rest are still
        // reported.
        if (!XGetWindowAttributes(d, id, &a))
            continue;
        XWindowInfo info;
        info.id = id;
        info.title = textProperty(d, id, atom(d, "_NET_WM_NAME"));
        if (info.title.isEmpty())
            info.title = textProperty(d, id, XA_WM_NAME);
        int x = 0, y = 0;
        Window child = 0;
        // The window manager may put a window inside a frame window, which makes a.x and a.y
        // relative to that frame. Translating the window's own corner (0, 0) to the root gives
        // screen coordinates in either case.
        XTranslateCoordinates(d, id, root, 0, 0, &x, &y, &child);
        info.rect = QRect(x, y, a.width, a.height);
        const QList<unsigned long> extents = longProperty(d, id, atom(d, "_NET_FRAME_EXTENTS"));
        // The extents come in the order left, right, top, bottom, hence the indexes 0, 2, 1, 3.
        // With extents 1, 1, 20, 5, a 400x300 client area at (100, 100) gives a 402x325 frame at
        // (99, 80).
        info.frame = extents.size() == 4
                         ? info.rect.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]))
                         : info.rect;
        info.viewable = a.map_state == IsViewable;
        const QList<unsigned long> state = longProperty(d, id, atom(d, "_NET_WM_STATE"));
        info.maximized = state.contains(maxH) && state.contains(maxV);
        info.splash = longProperty(d, id, atom(d, "_NET_WM_WINDOW_TYPE")).contains(splashType);
        const QList<unsigned long> pid = longProperty(d, id, atom(d, "_NET_WM_PID"));
        info.pid = pid.isEmpty() ? 0 : int(pid.first());
        out << info;
    }
    return out;
}

QImage grabArea(Display* d, const QRect& wanted)
{
    const QRect screen(0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
    // XGetImage fails as a whole when the area reaches beyond the root window, so a window partly
    // off the screen is cut to its visible part. One entirely outside gives a null image.
    const QRect area = wanted.intersected(screen);
    if (area.isEmpty())
        return QImage();
    XImage* xi = XGetImage(d, DefaultRootWindow(d), area.x(), area.y(), unsigned(area.width()), unsigned(area.height()),
                           AllPlanes, ZPixmap);
    if (!xi)
        return QImage();
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const unsigned long p = XGetPixel(xi, x, y);
            // Relies on eight bits per colour with red on top, as on the 24-bit screen that
            // start() asks for: 0x3366CC gives red 0x33, green 0x66 and blue 0xCC.
            line[x] = qRgb(int((p & xi->red_mask) >> 16), int((p & xi->green_mask) >> 8), int(p & xi->blue_mask));
        }
    }
    XDestroyImage(xi);
    return image;
}

bool waitForWindowManager(Display* d, int ms)
{
    QDeadlineTimer deadline(ms);
    const Atom check = atom(d, "_NET_SUPPORTING_WM_CHECK");
    // A window manager that follows the EWMH standard sets this root property to announce itself,
    // so its presence means that windows will be managed and listed.
    while (longProperty(d, DefaultRootWindow(d), check).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

XSession::XSession(const QString& folder) : folder(folder)
{
    // Xlib needs this before its other calls when more than one thread uses it, as happens during
    // a recording. The error handler set next is process-wide, so it covers the recording thread's
    // connection too.
    XInitThreads();
    XSetErrorHandler(ignoreXError);
}

XSession::~XSession()
{
    stop();
}

bool XSession::start(QString* error)
{
    QDir().mkpath(folder + QStringLiteral("/wm-home"));
    authFile = folder + QStringLiteral("/Xauthority");
    QByteArray cookie(16, '\0');
    // MIT-MAGIC-COOKIE-1 uses a 128-bit key: 16 random bytes, passed to xauth as 32 hex digits.
    for (char& c : cookie)
        c = char(QRandomGenerator::global()->bounded(256));
    const QString hex = QString::fromLatin1(cookie.toHex());

    // The server takes every cookie of its file, whatever display it names; the
    // clients look theirs up by number, added once the server has picked it.
    auto addCookie = [&](const QString& name) {
        QProcess xauth;
        xauth.start(QStringLiteral("xauth"), {QStringLiteral("-q"), QStringLiteral("-f"), authFile,
                                              QStringLiteral("add"), name, QStringLiteral("MIT-MAGIC-COOKIE-1"), hex});
        return xauth.waitForFinished(10000) && xauth.exitStatus() == QProcess::NormalExit && xauth.exitCode() == 0;
    };
    // The file must hold a cookie before Xvfb starts with -auth. The number :0 merely fills the
    // name field, since the real one is not known yet.
    if (!addCookie(QStringLiteral(":0"))) {
        *error = QStringLiteral("xauth could not write the cookie");
        return false;
    }

    // Xvfb writes its display number and a newline to the write end. This process closes its own
    // copy of that end after the launch, so that a server that dies shows up as end of file
    // instead of costing the full wait.
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = QStringLiteral("no pipe");
        return false;
    }
    const bool started =
        server.start(QStringLiteral("/usr/bin/Xvfb"),
                     {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-auth"), authFile,
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1280x1024x24")},
                     folder, {QStringLiteral("PATH=/usr/bin:/bin")}, folder + QStringLiteral("/Xvfb.log"), fds[1]);
    ::close(fds[1]);
    QByteArray number;
    if (started) {
        QDeadlineTimer deadline(15000);
        // The number may arrive in pieces, and the newline marks it complete: "99" and then "\n"
        // become display :99. Polling in 100 ms steps lets the deadline be checked while nothing
        // arrives.
        while (!number.endsWith('\n') && !deadline.hasExpired()) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[16];
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                number.append(buffer, int(n));
            }
        }
    }
    ::close(fds[0]);
    if (!started || !number.endsWith('\n')) {
        *error = QStringLiteral("Xvfb did not start (see %1/Xvfb.log)").arg(folder);
        stop();
        return false;
    }
    display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    if (!addCookie(display)) {
        *error = QStringLiteral("xauth could not add the display's cookie");
        stop();
        return false;
    }
    // XOpenDisplay finds the cookie file through this process's environment. The setting must
    // precede the call below, and it also serves the connection the recording thread opens later.
    qputenv("XAUTHORITY", authFile.toLocal8Bit());
    dpy = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy) {
        *error = QStringLiteral("cannot open display %1").arg(display);
        stop();
        return false;
    }

    QStringList wmEnvironment = environment();
    // A HOME of its own keeps openbox from picking up the settings of the user who runs the tests.
    wmEnvironment << QStringLiteral("HOME=") + folder + QStringLiteral("/wm-home")
                  << QStringLiteral("PATH=/usr/bin:/bin");
    // A launched process is not yet a working window manager, so start() succeeds only after
    // openbox has announced itself on the root window.
    if (!windowManager.start(QStringLiteral("/usr/bin/openbox"), {QStringLiteral("--sm-disable")}, folder,
                             wmEnvironment, folder + QStringLiteral("/openbox.log"))
        || !waitForWindowManager(dpy, 15000)) {
        *error = QStringLiteral("openbox did not start (see %1/openbox.log)").arg(folder);
        stop();
        return false;
    }
    return true;
}

void XSession::stop()
{
    // The order matters. The recording thread is joined while its display still exists, and dpy is
    // closed before the server ends, because Xlib ends the whole process when a connection in use
    // breaks.
    if (recorder)
        stopRecording();
    windowManager.stopGroup();
    if (dpy) {
        XCloseDisplay(dpy);
        dpy = nullptr;
    }
    server.stopGroup();
}

QStringList XSession::environment() const
{
    return {QStringLiteral("DISPLAY=") + display, QStringLiteral("XAUTHORITY=") + authFile};
}

QSize XSession::screenSize() const
{
    return dpy ? QSize(DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))) : QSize();
}

QList<XWindowInfo> XSession::windows()
{
    return dpy ? listWindows(dpy) : QList<XWindowInfo>();
}

bool XSession::waitForWindow(const std::function<bool(const XWindowInfo&)>& match, int ms, XWindowInfo* found)
{
    QDeadlineTimer deadline(ms);
    // The windows are checked before the deadline, so even a wait of 0 ms looks once. On a
    // timeout, found is left untouched.
    for (;;) {
        for (const XWindowInfo& w : windows()) {
            if (w.viewable && match(w)) {
                if (found)
                    *found = w;
                return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

bool XSession::waitForWindowTitled(const QString& title, int ms, XWindowInfo* found)
{
    return waitForWindow([&](const XWindowInfo& w) { return w.title == title; }, ms, found);
}

bool XSession::waitForNoWindow(const std::function<bool(const XWindowInfo&)>& match, int ms)
{
    // Returns at the first moment without a match; it does not watch whether such a window appears
    // later. Without an open display the list is empty and the answer is true at once.
    QDeadlineTimer deadline(ms);
    for (;;) {
        bool any = false;
        for (const XWindowInfo& w : windows())
            any = any || (w.viewable && match(w));
        if (!any)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

QImage XSession::grabScreen()
{
    return dpy ? grabArea(dpy, QRect(QPoint(0, 0), screenSize())) : QImage();
}

QImage XSession::grab(const QRect& area)
{
    return dpy ? grabArea(dpy, area) : QImage();
}

bool XSession::xdo(const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XAUTHORITY"), authFile);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), arguments);
    // Also false when xdotool could not be started. A run that hangs is killed and given two
    // seconds to end, so that the QProcess is not destroyed with it still running.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool XSession::keys(const QStringList& names)
{
    return xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names);
}

bool XSession::click(const QPoint& at, int button)
{
    // One xdotool run does all three steps; the pause gives the window under the pointer 0.1 s to
    // react to the move before the button goes down.
    return xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
                QStringLiteral("0.1"), QStringLiteral("click"), QString::number(button)});
}

bool XSession::activate(unsigned long window)
{
    // The request is carried out by the window manager, so it needs openbox running.
    return xdo({QStringLiteral("windowactivate"), QString::number(window)});
}

void XSession::startRecording(const std::function<bool(const XWindowInfo&)>& match)
{
    if (recorder)
        stopRecording();
    frames.clear();
    // Set before the thread starts, or its loop could see false and end at once. The list is
    // cleared only after an earlier recording was joined, since frames has no lock.
    recording = true;
    const QByteArray name = display.toLocal8Bit();
    recorder.reset(new std::thread([this, match, name]() {
        // A connection of its own: Xlib connections are not shared across threads here.
        Display* d = XOpenDisplay(name.constData());
        if (!d)
            return;
        while (recording) {
            for (const XWindowInfo& w : listWindows(d)) {
                if (!w.viewable || !match(w))
                    continue;
                // The picture is cut from the root window, so it includes the decoration and
                // whatever covers the window at that moment.
                const QImage image = grabArea(d, w.frame);
                // Compares with the last kept picture only: the sequence A, A, B, A is stored as
                // A, B, A, so a return to an earlier look stays visible.
                if (!image.isNull() && (frames.isEmpty() || frames.last() != image))
                    frames << image;
            }
            QThread::msleep(2);
        }
        XCloseDisplay(d);
    }));
}

QList<QImage> XSession::stopRecording()
{
    // The flag must drop before the join, or the thread would never leave its loop. After the join
    // nothing else writes to frames, so it can be read without a lock. A further call returns the
    // same pictures again.
    recording = false;
    if (recorder) {
        recorder->join();
        recorder.reset();
    }
    return frames;
}

bool saveScreen(const QImage& image, const QString& name)
{
    const QString dir =
        qEnvironmentVariable("ZVN_BINARY_DIR", QStringLiteral(".")) + QStringLiteral("/screens/journeys");
    QDir().mkpath(dir);
    return !image.isNull() && image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

int pixelsOffBackground(const QImage& image)
{
    // Counts the pixels of each colour and subtracts the largest group: a 10x10 image with 90
    // white, 6 black and 4 red pixels gives 10. A null image gives 0.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    int most = 0;
    for (int c : counts)
        most = qMax(most, c);
    return image.width() * image.height() - most;
}
