#pragma once
// One start of the application in this process, as the viewer runs it up to
// its main window (the database check and the twelve timed loading steps, no
// windows), on the data folder linked as "data" beside this program. Writes
// one line per measure to `resultFile`: "name<TAB>value"; the step names are
// those of startupStepNames(), in milliseconds of wall time, then "total"
// (ms), "cpu" (ms of process CPU time up to the end of the steps), "jobs"
// (ms until the background jobs were done), "peak_kb" (peak resident set,
// background jobs included).
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <map>

QStringList startupStepNames();
// The measure lines between a child start and the bench: "name<TAB>value",
// then "ok<TAB>1" or "ok<TAB>0". Writing gives the child's exit code: 0, 1 when
// not ok, 3 when the file cannot be written.
template <typename Value>
int writeMeasureLines(const QString& resultFile, const std::map<QString, Value>& measures, bool ok)
{
    QFile out(resultFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 3;
    QTextStream s(&out);
    for (const auto& m : measures)
        s << m.first << '\t' << m.second << '\n';
    s << "ok\t" << (ok ? 1 : 0) << '\n';
    return ok ? 0 : 1;
}
void readMeasureLines(QIODevice& in, std::map<QString, double>* out);
int runStartupOnce(int argc, char** argv, const QString& home, const QString& resultFile);
