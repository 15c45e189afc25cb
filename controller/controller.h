#pragma once
// The working part of ZVNC: owns the message segment and runs the viewer, the
// updater and an installer one at a time, deciding each step from its state
// and the word the last child left in the segment.
#include "client/controllermessage.h"

#include <QObject>
#include <QProcess>
#include <QSharedMemory>
#include <QString>

class Controller : public QObject {
    Q_OBJECT
public:
    enum State { State_Initial = 0, State_ZVNRunning = 1, State_UpdaterRunning = 2, State_ExeRunning = 3 };

    // Works in the program folder of the running executable.
    Controller();
    // Works in the given folder (no trailing "/").
    explicit Controller(const QString& programFolder);
    ~Controller() override;

    void init();

    int currentState() const { return state; }
    bool segmentCreated() const { return memoryCreated; }
    QString programFolder() const { return folder; }

    // Whole file of the program folder as UTF-8; a missing file reads empty.
    QString readAppFile(const QString& fileName) const;
    // The program named in a program-folder file: trimmed, relative paths
    // taken under the program folder.
    QString resolveProgramPath(const QString& fileName) const;
    bool updateMarkerExists() const;
    // "zvnu-journal": an install or restore of the updater did not finish.
    bool installJournalExists() const;
    QProcess* launchFromFile(const QString& fileName, bool detached);

    static void writeLog(const QString& text);

signals:
    void quit();

private slots:
    void internalStateLoop();
    ControllerMessage readMessage();
    bool startZVN();
    bool startUpdater();
    bool startExe();
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void zeroSegment();
    qint32 firstWord();
    void scheduleStep();
    void stepInitial();
    void stepViewerEnded();
    void stepUpdaterEnded();
    void startUpdaterOrQuit();
    bool replaceProcess(QProcess*& slot, const QString& fileName, bool detached);

    qint32 state = State_Initial;
    QSharedMemory memory;
    QProcess* viewerProcess = nullptr;
    QProcess* updaterProcess = nullptr;
    QProcess* exeProcess = nullptr;
    bool memoryCreated = false;
    QString folder;
};
