#pragma once
// The start a reader waits for: ZVNC launched from a program folder of its own
// on a real X display (Xvfb with openbox), the clock stopped when the viewer's
// main window answers a _NET_WM_PING, so its event loop runs. The viewer's
// peak memory (VmHWM) is read when it answers and again when it has closed
// its window and finished its background jobs.
#include <QProcess>
#include <QString>

#include <memory>

struct ReaderStart {
    double answerMs = 0; // launch to the main window's answer
    double peakAtAnswerMB = 0;
    double peakRunMB = 0; // up to the end of the run, background jobs included
};

class ReaderDisplay {
public:
    ReaderDisplay();
    ~ReaderDisplay();
    bool start(QString* error);
    // Starts ZVNC in `program` (its programs, small files and data/), with
    // `home` as HOME, and measures one start. The viewer is closed through its
    // window afterwards.
    bool measure(const QString& program, const QString& home, ReaderStart* out, QString* error);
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
