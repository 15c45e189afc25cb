#pragma once
// One start of the application in this process, as the viewer runs it up to
// its main window (the database check and the twelve timed loading steps, no
// windows), on the data folder linked as "data" beside this program. Writes
// one line per measure to `resultFile`: "name<TAB>value"; the step names are
// those of startupStepNames(), in milliseconds of wall time, then "total"
// (ms), "cpu" (ms of process CPU time up to the end of the steps), "jobs"
// (ms until the background jobs were done), "peak_kb" (peak resident set,
// background jobs included).
#include <QString>
#include <QStringList>

QStringList startupStepNames();
int runStartupOnce(int argc, char** argv, const QString& home, const QString& resultFile);
