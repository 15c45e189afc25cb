#pragma once
// Small plain databases made by the tests, and raw file access.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace sqltest {

// A plain database of `rows` rows in table t(id INTEGER PRIMARY KEY, body TEXT)
// with text long enough to span many pages, plus dtProperties.
void makePlainDatabase(const QString& path, int rows, int pageSize = 4096);

QByteArray readAll(const QString& path);

// Opens through the cipher VFS; key may be empty.
sqlite3* openCipher(const QString& path, const QByteArray& key = QByteArray());

// Runs one statement returning a single integer; -1 when it fails, and *rc
// receives the result code.
long long scalar(sqlite3* db, const char* sql, int* rc = nullptr);

// The body that row i holds.
QString bodyOf(int i);

} // namespace sqltest
