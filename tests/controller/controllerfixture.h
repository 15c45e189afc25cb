#pragma once
// A throw-away program folder holding a copy of ZVNC and fake children.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct ControllerRun {
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    QByteArray standardOutput;
};

// Ends the process (killing it when it still runs) whatever path the test takes.
struct EndProcess {
    void operator()(QProcess* p) const;
};
using RunningProcess = std::unique_ptr<QProcess, EndProcess>;

class ProgramFolder {
public:
    ProgramFolder();

    QString path() const { return dir.path(); }
    QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // A segment key no other test uses.
    QString key() const { return segmentKey; }

    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;
    // Copies the fake child under this name.
    void addChild(const QString& name) const;
    // The default set-up: key, fake viewer and updater named relatively.
    void setUp() const;
    void plan(const QString& role, const QStringList& runs) const;

    // Log entries without the run headers.
    QStringList logEntries() const;
    QStringList runs() const;

    ControllerRun runController(const QStringList& args = {}, int timeoutMs = 20000) const;
    RunningProcess startController(const QStringList& args = {}) const;

private:
    QTemporaryDir dir;
    QString segmentKey;
};
