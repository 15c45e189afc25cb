#pragma once
// A program folder of the journey's own: the stage folder's programs and small
// files with a copy of the sample data, a HOME, a temporary folder and segment
// names of its own, started the way a reader starts it, through ZVNC.
#include "childprocess.h"
#include "probe.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

class XSession;

// What a file of the data folder holds and when it was last written.
struct FileState {
    QByteArray sha1;
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const FileState& o) const { return sha1 == o.sha1 && size == o.size && modified == o.modified; }
    bool operator!=(const FileState& o) const { return !(*this == o); }
};
// Path under data/ -> state.
typedef QMap<QString, FileState> FolderState;

class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();

    // Copies the programs and the data; false (with the reason) when it cannot.
    bool layOut(QString* error);

    QString path(const QString& name = QString()) const;
    QString dataPath(const QString& name = QString()) const;
    QString homePath(const QString& name = QString()) const;

    // The update server the programs ask; by default a closed local port.
    void setUpdateBase(const QString& base) { updateBase = base; }
    // A further "NAME=value" for the programs' environment.
    void addEnvironment(const QString& entry) { extraEnvironment << entry; }
    // Starts ZVNC on `x`'s display.
    bool startController(const XSession& x);
    ChildProcess& controller() { return control; }
    // Ends the controller, the viewer and whatever they started.
    void stop() { control.stopGroup(); }

    // Where the viewer's probe answers (see probe.h).
    QString probeSocket() const;
    Probe probe() const { return Probe(probeSocket()); }

    // The viewer's exit status of its last run as the launcher recorded it
    // (128 + signal for a signal), -1 when it has not ended.
    int viewerExitCode() const;
    // True when the viewer asked for a browser since the folder was laid out.
    bool browserAsked() const;

    // The viewer's log from `from` (a byte offset; logSize() before a start).
    QString viewerLog(qint64 from = 0) const;
    qint64 logSize() const;
    // Waits up to `ms` for the viewer's background jobs to end (its log says
    // the completion job finished, from `from` on): a quit before that stops
    // the completion build, which a start that is to write every file must not.
    bool waitForBuilds(int ms, qint64 from = 0) const;
    // What the programs wrote to their standard output and error.
    QString output() const;
    // The preferences the viewer keeps in HOME.
    QString preferences() const;

    FolderState dataState() const;

private:
    // What the launcher preloads into the viewer (LD_PRELOAD).
    static QString probeLibraries();

    QTemporaryDir root;
    QString segmentSuffix;
    QString updateBase;
    QStringList extraEnvironment;
    ChildProcess control;
};

// Names of the files added, removed or changed from `before` to `after`.
QStringList added(const FolderState& before, const FolderState& after);
QStringList changed(const FolderState& before, const FolderState& after);
