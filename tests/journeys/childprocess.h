#pragma once
// A program the journeys start: its own process group, so stopping it stops
// whatever it started too (the controller starts the viewer and the updater).
#include <QString>
#include <QStringList>

#include <sys/types.h>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` in `folder` with exactly `environment` ("NAME=value"),
    // its output appended to `outputFile`. `keepFd` stays open in the child.
    bool start(const QString& program, const QStringList& arguments, const QString& folder,
               const QStringList& environment, const QString& outputFile, int keepFd = -1);

    bool running();
    // True when the program ended within `ms`; its status is then known.
    bool waitForExit(int ms);
    bool exitedNormally() const { return finished && !signalled; }
    int exitCode() const { return code; }
    int pid() const { return child; }

    // True while a program of the group still runs (ended ones not counted).
    bool groupRunning() const;

    // Ends the whole group: TERM, then KILL after a short grace. Safe to repeat.
    void stopGroup();

private:
    bool reap(bool block);

    pid_t child = -1;
    bool finished = false;
    bool signalled = false;
    int code = -1;
};
