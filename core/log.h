#pragma once
// The program's log: one entry appended per call, the file opened and closed
// each time so it is complete even after a crash. The first entry of a run is
// preceded by an empty line and a 14-digit time stamp.
#include <QString>

// Appends one entry unchanged.
void writeLog(const QString& line);
// Appends "[place]::message".
void logMessage(const QString& place, const QString& message);

// Local time as yyyyMMddhhmmss.
QString logTimestamp();
QString currentTimeStamp();

// The viewer logs to "ZVNI.log" in the program folder; the other programs
// name their own file. A different file starts a new run (header again).
void setLogFileName(const QString& fileName);
void setLogFilePath(const QString& absolutePath);
QString logFilePath();
