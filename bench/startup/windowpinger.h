#pragma once
// A reader's view of the window thread's stalls, from outside the viewer: a
// thread of this program sends the viewer's main window a _NET_WM_PING through
// X every 10 ms (the next once the last is answered) and keeps when each was
// sent and answered, on the monotonic clock that the viewer's process shares.
#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <thread>

struct _XDisplay;

// The items of a window's property of 32-bit format (window ids, atoms, a pid).
QList<unsigned long> windowCardinals(_XDisplay* d, unsigned long window, unsigned long property);

class WindowPinger {
public:
    struct Ping {
        double sentMs = 0, answeredMs = 0; // monotonic; answered 0 when never answered
    };

    ~WindowPinger();
    // Pings the main window of process `pid` on `display` once it is shown, until stop().
    void start(const QString& display, qint64 pid);
    void stop();
    QVector<Ping> pings() const { return done; }
    // The longest wait of a ping sent while [fromMs, toMs] ran, or answered in it,
    // but for pings that waited while [skipFromMs, skipToMs] ran; *sentMs gets
    // when that ping was sent.
    static double longestWait(const QVector<Ping>& pings, double fromMs, double toMs, double skipFromMs = 0,
                              double skipToMs = 0, double* sentMs = nullptr);

    static double monotonicMs();

private:
    void run(QString display, qint64 pid);

    std::thread thread;
    std::atomic<bool> stopping{false};
    QVector<Ping> done;
};
