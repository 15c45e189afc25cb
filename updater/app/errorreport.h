#pragma once
// The error report the updater sends after a failed run: the window's log,
// a listing of the program folder and the three programs' logs, as one
// XML document.
#include <QDateTime>
#include <QString>

namespace zvnu {

// The tree under path as nested "Directory"/"File" elements: files in
// ascending name order, then subdirectories in descending order. Hidden
// entries are left out; an unreadable folder is an empty element.
QString listDirectoryXml(const QString& path);

// The whole report for a log text, the program folder and the click time.
// A log file that cannot be read gives an empty element.
QString buildErrorReport(const QString& logText, const QString& programFolder, const QDateTime& at);

} // namespace zvnu
