#pragma once
// The start a reader waits for: ZVNC launched from a program folder of its own
// on a real X display (Xvfb with openbox), the clock stopped when the viewer's
// main window answers a _NET_WM_PING, so its event loop runs. The viewer's
// peak memory (VmHWM) is read when it answers and ten seconds later with its
// resident memory (VmRSS); then its window is closed and the time until the
// process ends is the close time.
#include <QProcess>
#include <QString>

#include <memory>

struct ReaderStart {
    double answerMs = 0; // launch to the main window's answer
    double peakAtAnswerMB = 0;
    double peakSettledMB = 0;     // up to ten seconds after the answer
    double residentSettledMB = 0; // ten seconds after the answer
    double peakRunMB = 0;         // up to the end of the process
    double idleMs = 0;            // the answer to the end of its background work, when waited for
    double residentIdleMB = 0;    // then
    double closeMs = 0;           // the window's close to the process's end
    double load = 0;              // the machine's 1-minute load at the launch
    double dirtyMB = 0;           // pages not yet written back at the launch (the copy's among them)
};

// The 1-minute load average, and the dirty pages of the page cache in MB.
double machineLoad();
double dirtyMB();

class ReaderDisplay {
public:
    ReaderDisplay();
    ~ReaderDisplay();
    bool start(QString* error);
    // Starts ZVNC in `program` (its programs, small files and data/), with
    // `home` as HOME, and measures one start. The viewer is closed through its
    // window ten seconds after it answers (ZVN_BENCH_STARTUP_SETTLE_MS), or
    // with `untilIdle` once its background work is done (its threads' CPU time
    // still for a second) as well.
    bool measure(const QString& program, const QString& home, ReaderStart* out, QString* error, bool untilIdle = false);
    // The display's name (":150"), for other programs run on it.
    QString name() const { return display; }

private:
    QString display;
    QProcess server;
    QProcess windowManager;
};

// Lays out a program folder at `program` from the build's stage folder (the
// programs copied, the small files written), `data` linked as its data/.
bool layOutProgram(const QString& stage, const QString& program, const QString& data, QString* error);
