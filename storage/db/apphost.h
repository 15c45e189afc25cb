#pragma once
// What every library below the application needs of it: the calling thread's
// database connection, the files of the data folder, the log (the one route
// for lines written below the application), the progress of the start-up, the
// background-job list and how the builds cut their work. The application
// implements it once; each specific host derives from it virtually and adds
// only what is its own. Tests give fakes.
#include <QFuture>
#include <QSqlDatabase>
#include <QString>

class QThreadPool;

class IAppHost {
public:
    virtual ~IAppHost();
    // The calling thread's connection to the encyclopedia database, opened when
    // possible; the application's zvn::Database gives each thread its own.
    virtual QSqlDatabase database() = 0;
    // True when any call may come from any thread, database() giving each
    // thread a connection of its own; only then do the builds split their
    // work across threads.
    virtual bool threadSafe() const;
    // How the builds cut their work into runs: 0 keeps each build's own run
    // length; a test of a small corpus gives a short one to get many runs.
    virtual int runLength() const;
    // Every build on the calling thread in one pass (the reference the tests
    // compare the parallel builds with).
    virtual bool singlePass() const;
    // "<data folder>/<name>".
    virtual QString dataFile(const QString& name) const = 0;
    // The program's log, unless a host keeps its own.
    virtual void writeLog(const QString& line);
    virtual void logMessage(const QString& where, const QString& message);
    // Progress of a start-up step; nobody listens unless a host does.
    virtual void progress(const QString& text, qint32 value, qint32 maximum);
    virtual void progress(qint32 value, qint32 maximum);
    // A derived file ("2.bin", "4.bin") was found damaged while the program
    // runs and is being built again; the viewer tells the reader once.
    virtual void rebuildingDerivedFile(const QString& path);
    // A job the application waits for at quit; a host without jobs lets it run.
    virtual void addBackgroundTask(const QString& name, const QFuture<bool>& future);
    // The pool the background jobs run on: the global one unless a host (a
    // test that fills it) has its own.
    virtual QThreadPool* jobPool();
};
