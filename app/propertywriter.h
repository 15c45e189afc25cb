#pragma once
// The stored properties written off the window's thread, in the order asked.
#include <QHash>
#include <QMutex>
#include <QString>
#include <QThreadPool>

struct PropertyWriter {
    PropertyWriter() { pool.setMaxThreadCount(1); }
    ~PropertyWriter() { pool.waitForDone(); }

    QThreadPool pool; // one thread: the writes keep their order
    QMutex mutex;
    // Values asked for and not yet written, with the number of the last ask.
    QHash<QString, QPair<quint64, QString>> pending;
    quint64 asked = 0;
};
