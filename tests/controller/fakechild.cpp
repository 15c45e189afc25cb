// A stand-in for the viewer, the updater and an installer in controller tests.
// Its role is its own file name; each run takes the first line of
// "<role>.plan" in its folder and records what it did in "runs.txt".
//
// Plan words, done in order:
//   write N   attach the message segment (key from "zvnc-k") and store N
//   sleep MS  wait
//   waitfor F wait until the file F of its folder exists (a minute at most)
//   crash     end by a signal
//   hold KEY  create a 1-byte segment under KEY (left behind by a crash)
//   say TEXT  print TEXT on standard output
//   restore   delete the updater's install journal, as a finished restore does
#include "platform/sharedsegment.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSharedMemory>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <list>
#include <memory>
#include <sys/resource.h>

namespace {

QString folder;
QString role;

QString readFile(const QString& name)
{
    QFile f(folder + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void record(const QString& line)
{
    QFile f(folder + QStringLiteral("/runs.txt"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write((role + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
}

QString takePlanLine()
{
    const QString planName = role + QStringLiteral(".plan");
    QStringList lines = readFile(planName).split(QLatin1Char('\n'));
    const QString first = lines.isEmpty() ? QString() : lines.takeFirst();
    QFile f(folder + QLatin1Char('/') + planName);
    if (f.exists() && f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(lines.join(QLatin1Char('\n')).toUtf8());
    return first.trimmed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none); // crashes on purpose; no core files

    folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    role = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const QStringList words = takePlanLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    record(QStringLiteral("start args=%1").arg(argc - 1));

    std::list<std::unique_ptr<QSharedMemory>> held;
    for (int i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        const QString arg = i + 1 < words.size() ? words.at(i + 1) : QString();
        if (w == QLatin1String("write")) {
            ++i;
            QSharedMemory m(segmentKey(readFile(QStringLiteral("zvnc-k")).trimmed()));
            if (!m.attach(QSharedMemory::ReadWrite)) {
                record(QStringLiteral("attach-failed"));
                return 3;
            }
            const qint32 value = arg.toInt();
            std::memcpy(m.data(), &value, sizeof value);
            m.detach();
            record(QStringLiteral("wrote %1").arg(value));
        } else if (w == QLatin1String("sleep")) {
            ++i;
            QThread::msleep(arg.toULong());
        } else if (w == QLatin1String("waitfor")) {
            ++i;
            for (int waited = 0; waited < 60000 && !QFileInfo::exists(folder + QLatin1Char('/') + arg); waited += 10)
                QThread::msleep(10);
        } else if (w == QLatin1String("crash")) {
            record(QStringLiteral("crash"));
            std::raise(SIGKILL);
        } else if (w == QLatin1String("hold")) {
            ++i;
            held.emplace_back(new QSharedMemory(segmentKey(arg)));
            if (!createSegment(*held.back(), 1))
                record(QStringLiteral("hold-failed %1").arg(arg));
        } else if (w == QLatin1String("restore")) {
            QFile::remove(folder + QStringLiteral("/zvnu-journal"));
            record(QStringLiteral("restored"));
        } else if (w == QLatin1String("say")) {
            ++i;
            std::printf("%s\n", arg.toUtf8().constData());
            std::fflush(stdout);
        }
    }
    record(QStringLiteral("end"));
    return 0;
}
