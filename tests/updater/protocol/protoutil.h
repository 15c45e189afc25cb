#pragma once
// Shared pieces of the updater protocol and installer tests: the application
// object, files, the log, waiting for signals, and the server's reply forms.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "tests/testutil/testdata.h"

void ensureApplication();

using testutil::fileBytes;
using testutil::putFile;

// Points writeLog at a file of its own.
class LogFile {
public:
    explicit LogFile(const QString& path);
    QString text() const;

private:
    QString path;
};

// Runs the event loop until done() holds or the time is up; returns done().
bool waitFor(const std::function<bool()>& done, int ms = 10000);

namespace reply {
QByteArray status(quint32 word = 0x4321);
// Length word 16, MD5 of the data, the data.
QByteArray md5Frame(const QByteArray& data);
// A little-endian data-stream string (16-bit byte count, UTF-8).
QByteArray listString(const QString& xml);
// Little-endian: name as a byte array, 64-bit size.
QByteArray description(const QByteArray& name, qint64 size);
} // namespace reply

// The text fields and trailing integers of a request body.
struct RequestFields {
    QStringList texts;
    QList<qint32> numbers;
    QByteArray trailingBytes; // a byte array after the texts (error report)
};
// Reads `textCount` byte-array fields, then 32-bit integers or one byte array.
RequestFields readRequest(const QByteArray& body, int textCount, int numberCount, bool trailingArray = false);

// The package builder's side of the scrambling: XOR with the key, Base64.
QByteArray scramble(const QByteArray& document, const QByteArray& key);

// Writes an RXZip archive holding the given files; keys are archive paths
// ("pkg/index.xml", "pkg/data/a.txt"), folders made as needed. Signed with
// the test key that ensureApplication() makes the updater trust.
bool buildArchive(const QString& archivePath, const QMap<QString, QByteArray>& files, bool signIt = true);

// The chunk table of a file's bytes in chunks of `chunk` bytes.
QByteArray chunkTableOf(const QByteArray& bytes, int chunk = 65536);
