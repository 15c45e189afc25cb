#pragma once
// A real X display for the journeys: Xvfb on a display number it picks itself,
// with a cookie of its own, and a window manager (openbox), so windows are
// placed, decorated, maximised and focused as on a reader's desktop. Input goes
// through the XTEST extension (xdotool); pictures are read from the frame
// buffer, so they show what the reader would see, whichever program drew it.
#include "childprocess.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

typedef struct _XDisplay Display;

struct XWindowInfo {
    unsigned long id = 0;
    QString title;
    QRect rect;  // the client area, in screen coordinates
    QRect frame; // with the window manager's decoration
    bool viewable = false;
    bool maximized = false; // both directions
    bool splash = false;    // its type is a splash screen
    int pid = 0;
};

class XSession {
public:
    // `folder` holds the cookie, the servers' output and the window manager's HOME.
    explicit XSession(const QString& folder);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool start(QString* error);
    void stop();

    // What a program needs to use this display.
    QStringList environment() const;
    QSize screenSize() const;

    // The windows the window manager manages, in its order.
    QList<XWindowInfo> windows();
    // The first viewable window that `match` accepts, waited for up to `ms`.
    bool waitForWindow(const std::function<bool(const XWindowInfo&)>& match, int ms, XWindowInfo* found);
    bool waitForWindowTitled(const QString& title, int ms, XWindowInfo* found);
    // True when no window `match` accepts is viewable within `ms`.
    bool waitForNoWindow(const std::function<bool(const XWindowInfo&)>& match, int ms);

    QImage grabScreen();
    QImage grab(const QRect& area);

    // Input through xdotool (bounded); false when it failed.
    bool xdo(const QStringList& arguments);
    bool keys(const QStringList& keys);
    bool click(const QPoint& at, int button = 1);
    bool activate(unsigned long window);

    // Records every distinct picture of the windows `match` accepts, from now
    // until stopRecording, polling the frame buffer on a thread of its own.
    void startRecording(const std::function<bool(const XWindowInfo&)>& match);
    QList<QImage> stopRecording();

private:
    QString folder;
    QString display;
    QString authFile;
    Display* dpy = nullptr;
    ChildProcess server;
    ChildProcess windowManager;

    std::unique_ptr<std::thread> recorder;
    std::atomic<bool> recording{false};
    QList<QImage> frames;
};

// Saves a picture under build/screens/journeys/; false when it could not.
bool saveScreen(const QImage& image, const QString& name);
// How many pixels of `image` differ from its most common colour (a blank
// window has almost none).
int pixelsOffBackground(const QImage& image);
