#pragma once
// The word strings of a run of texts read straight from SQLite's UTF-8, for
// building "2.bin": the bytes a value gives are the bytes its QString would
// give back, without the round trip through UTF-16 for every string.
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace wordrows {

struct Run {
    QByteArray strings; // each string as the file holds it: 16-bit count, UTF-8
    QVector<qint32> textNumbers;
    QVector<qint32> sizes; // five per text
    QVector<quint32> sums; // one per text, over its five strings
    QString refusal;       // why the run cannot be written
};

enum class Outcome {
    Read,     // `run` holds the rows
    Declined, // not a plain connection, a statement that failed, or a value that is
              // not plain text (a number, a blob, invalid UTF-8): read it the usual way
};

// Runs `sql` (its two parameters bound to `first` and `last`; columns:
// text number, then five strings) on `db`'s own SQLite connection.
Outcome read(QSqlDatabase& db, const char* sql, qint32 first, qint32 last, Run* run);

// Whether `bytes` is UTF-8 that a QString gives back byte for byte: no bad
// or overlong sequence, no surrogate, nothing past U+10FFFF, no leading BOM.
bool roundTrips(const char* bytes, int size);

} // namespace wordrows
