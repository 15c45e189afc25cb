#pragma once
// What the caches need of the application: the calling thread's database
// connection and the background-job list. The application implements it; tests
// give a fake.
#include <QFuture>
#include <QSqlDatabase>
#include <QString>

class QThreadPool;

class ICacheHost {
public:
    virtual ~ICacheHost();
    // The calling thread's connection; *opened tells whether it is open.
    virtual QSqlDatabase cacheDatabase(bool* opened) = 0;
    virtual void addBackgroundTask(const QString& name, const QFuture<bool>& future) = 0;
    // The pool the background jobs run on; the global one unless the host has its own.
    virtual QThreadPool* jobPool();
};
