/*
 * Talks to the probe inside the viewer over a local socket, one new connection for each request.
 * The snapshot parses the tab-separated answer into entries, and both waits poll fresh snapshots
 * until one matches. Nothing but the socket path is kept between calls.
 */
#include "probe.h"
#include "tests/testutil/testdata.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

namespace {
// Sockets deliver through an application object, even in blocking use.
void ensureApplication()
{
    testutil::coreApplication();
}
} // namespace

// One deadline covers connecting and reading; if it passes, a partly read answer is dropped and
// the result is empty.
QByteArray Probe::ask(const QByteArray& request, int ms) const
{
    ensureApplication();
    QDeadlineTimer deadline(ms);
    QLocalSocket s;
    s.connectToServer(socket);
    if (!s.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
        return QByteArray();
    s.write(request + '\n');
    s.flush();
    QByteArray data;
    // An answer ends with an empty line.
    while (!data.endsWith("\n\n")) {
        if (deadline.hasExpired() || !s.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return QByteArray();
        data += s.readAll();
    }
    return data;
}

bool Probe::trigger(const QString& action, int ms) const
{
    return ask("trigger " + action.toUtf8(), ms) == "triggered\n\n";
}

QList<UiEntry> Probe::snapshot(int ms) const
{
    QList<UiEntry> out;
    const QByteArray data = ask("snapshot", ms);
    for (const QByteArray& line : data.split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        // Skips the blank lines that end an answer; the probe turns tabs inside texts into blanks,
        // so a real entry splits into exactly ten.
        if (f.size() != 10)
            continue;
        UiEntry e;
        e.kind = f[0];
        e.className = f[1];
        e.objectName = f[2];
        e.text = f[3];
        e.rect = QRect(f[4].toInt(), f[5].toInt(), f[6].toInt(), f[7].toInt());
        e.flags = f[8];
        e.owner = f[9];
        out << e;
    }
    return out;
}

bool Probe::waitFor(const std::function<bool(const UiEntry&)>& match, int ms, UiEntry* found) const
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        // With 8000 ms left a snapshot gets 5000, with 200 left it gets 200.
        for (const UiEntry& e : snapshot(int(qBound<qint64>(1, deadline.remainingTime(), 5000)))) {
            if (match(e)) {
                if (found)
                    *found = e;
                return true;
            }
        }
        // Tested after the search, so even a zero wait looks once; on failure `found` stays
        // untouched.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

bool Probe::waitFor(const QString& kind, const QString& text, int ms, UiEntry* found) const
{
    return waitFor([&](const UiEntry& e) { return e.kind == kind && e.text == text; }, ms, found);
}
