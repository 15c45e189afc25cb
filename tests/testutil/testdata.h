#pragma once
// The sample data as a test sees it: never the stage folder a person runs
// (the viewer enciphers its database at the first start), but a copy of the
// data folder the build generated, made once per test program, or per test
// for a test that writes into it.
#include <QByteArray>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace testutil {

// This program's copy of the generated data folder (made at the first call,
// removed when the program ends). When the build wrote no data folder the
// calling test fails and the folder stays empty.
QString sampleData();
// A file of that copy.
QString sampleFile(const QString& name);

// Copies the generated data folder (or only `names` from it) into `folder`,
// which is made when missing. False when something could not be copied.
bool copySampleData(const QString& folder, const QStringList& names = {});

// A program of the stage folder (ZVN, ZVNU, ZVNC), to copy or to run from a
// folder of the test's own.
QString stageProgram(const QString& name);
// Lays out a program folder in `folder`: the stage folder's programs and small
// files, and with `withData` a copy of the generated data folder as data/.
bool copyStageFolder(const QString& folder, bool withData);

// A file of this test program's own folder, the program folder of an
// application object the test starts.
QString programFile(const QString& name);

// The viewer's default locale: Arabic digits, no group separators.
void useArabicLocale();

// The process's application object, made on first use when there is none:
// sockets, timers and child processes report through its event dispatcher.
QCoreApplication* coreApplication();

// A connection through the programs' own SQL driver (without a key the file
// stays plain), so fixtures read data the way the programs do and no Qt
// SQLite plugin is needed.
QSqlDatabase addDatabase(const QString& connection, const QString& file);

// Writes `bytes` to `path` (its folders made, an older file replaced); false
// when not all of it was written.
bool putFile(const QString& path, const QByteArray& bytes);
// The contents of `path`, or `missing` when it cannot be read (a test that
// must tell a missing file from an empty one passes a marker).
QByteArray fileBytes(const QString& path, const QByteArray& missing = QByteArray());

} // namespace testutil
