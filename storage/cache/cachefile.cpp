/*
 * Builds derived cache files in a temporary file that replaces its target on commit, and reads
 * them back. The checksums of the old file are removed before the target is replaced and new ones
 * written only after the commit, so content and checksums never pass as a pair unless the whole
 * sequence ran. A file with a directory is made in three steps: startBuild opens the writer and
 * counts the rows, the caller writes header and records, and finishBuild goes back to fill in the
 * directory. On reading, readTable checks the head and readWhole compares a small file with its
 * checksum.
 */
#include "storage/cache/cachefile.h"

#include "storage/db/apphost.h"

#include "core/bindatastream.h"
#include "core/checksumfile.h"
#include "core/filemodes.h"

#include <QDebug>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace cachefile {

Writer::Writer(const QString& path) : file(path), targetPath(path) {}

Writer::~Writer()
{
    if (file.isOpen())
        file.cancelWriting();
}

bool Writer::open()
{
    // A failed open counts as a failed write: later writes return false without touching the file.
    broken = !file.open();
    return !broken;
}

bool Writer::writeInt32(qint32 v)
{
    QByteArray b;
    putInt32(b, v);
    return write(b);
}

bool Writer::write(const QByteArray& bytes)
{
    if (broken)
        return false;
    // A short write marks the writer for good, so a builder may write many records and look at the
    // result of commit() alone.
    if (file.write(bytes) != bytes.size())
        broken = true;
    return !broken;
}

bool Writer::writeAt(qint64 position, const QByteArray& bytes)
{
    if (broken)
        return false;
    // The old position is restored, so that a later write() goes on where the last one ended and
    // not after the patched bytes.
    const qint64 end = file.pos();
    if (!file.seek(position) || file.write(bytes) != bytes.size() || !file.seek(end))
        broken = true;
    return !broken;
}

bool Writer::commit()
{
    // Bytes may be missing, so the writing is cancelled before the commit; `broken` then keeps the
    // result false whatever the commit answers.
    if (broken)
        file.cancelWriting();
    return file.commit() && !broken;
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    checksum::removeSums(path);
    Writer writer(path);
    if (!writer.open() || !writer.write(bytes) || !writer.commit())
        return false;
    filemodes::setFileMode(path);
    // The new content is in place by now: a false from here concerns its checksum only.
    return checksum::sealWhole(path, bytes);
}

bool writeStreamed(const QString& path, const std::function<void(QDataStream&)>& fill)
{
    checksum::removeSums(path);
    ReplaceFile file(path);
    if (!file.open())
        return false;
    QDataStream out(&file);
    zvn::setCacheStreamFormat(out);
    fill(out);
    // `fill` returns nothing, so the stream's status is the only sign that a write inside it
    // failed.
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    filemodes::setFileMode(path);
    return checksum::sealWholeFile(path);
}

bool readWhole(const QString& path, QByteArray* bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    // readAll() gives whatever it could read when an error cuts it short, hence the size test. On
    // false `bytes` may still hold the refused content.
    return bytes->size() == f.size() && checksum::wholeMatches(path, *bytes);
}

bool putString(QByteArray& out, const QString& text)
{
    // The limit counts UTF-8 bytes, not characters: 40000 letters of two bytes each make 80000 and
    // are refused, with nothing appended. A text of 300 bytes (0x012c) gets the count bytes 2c 01.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > 0xffff)
        return false;
    out.append(char(bytes.size() & 0xff)).append(char(bytes.size() >> 8));
    out.append(bytes);
    return true;
}

QByteArray header(const char* mark, qint32 count)
{
    QByteArray head(mark, 4);
    putInt32(head, kLayoutVersion);
    putInt32(head, count);
    return head;
}

// Only the directory is written here. The caller must already have put the same header at offset 0
// and zeros between the directory's end and `headLength`, because the checksum is taken over a
// head put together again in memory, not read back from the file.
bool finishBuild(Writer& out, const char* mark, qint32 count, const QByteArray& directory, qint64 headLength,
                 const QVector<quint32>& recordSums, const QString& target, const char* place, IAppHost* host,
                 QString* why)
{
    checksum::removeSums(target); // the old sums must not vouch for a file that is half replaced
    if (!out.writeAt(kHeaderSize, directory) || !out.commit()) {
        *why = QStringLiteral("could not write %1 (%2)").arg(target, out.error());
        host->logMessage(QLatin1String(place), *why);
        return false;
    }
    QByteArray head = header(mark, count);
    head.append(directory);
    // For example, three 16-byte entries in room for five: 12 + 48 = 60 bytes are there,
    // `headLength` is 92, and 32 zeros stand for the empty slots.
    head.append(QByteArray(int(headLength - head.size()), '\0'));
    checksum::Sums sums;
    sums.headLength = headLength;
    sums.headCrc = checksum::crcOf(head);
    sums.records = recordSums;
    filemodes::setFileMode(target);
    if (!checksum::writeSums(target, sums)) {
        *why = QStringLiteral("could not write the checksums of %1").arg(target);
        host->logMessage(QLatin1String(place), *why);
        return false;
    }
    return true;
}

// The writer stays open when a later test fails; its destructor then discards the temporary file
// and the target is left as it was.
bool startBuild(Writer& out, IAppHost* host, const QString& countSql, QSqlDatabase* db, qint32* rowCount, QString* why)
{
    if (!out.open()) {
        qDebug() << "failed to open destination file for writing.\r\n";
        *why = QStringLiteral("%1: cannot be written (%2)").arg(out.target(), out.error());
        return false;
    }
    *db = host ? host->database() : QSqlDatabase();
    if (!db->isOpen()) {
        qDebug() << "failed to open database connection.\r\n";
        *why = QStringLiteral("%1: no database connection to build it from").arg(out.target());
        return false;
    }
    QSqlQuery count(*db);
    count.exec(countSql);
    if (count.lastError().type() != QSqlError::NoError) {
        qDebug() << "error in database query execution.\r\n";
        *why = QStringLiteral("%1: the count query failed (%2)").arg(out.target(), count.lastError().text());
        return false;
    }
    if (!count.next()) {
        *why = QStringLiteral("%1: the count query gave no row").arg(out.target());
        return false;
    }
    *rowCount = count.value(0).toInt();
    // A count that is null or no number becomes 0 and is refused here too.
    if (*rowCount <= 0) {
        qDebug() << "nothing to export; table is empty.\r\n";
        *why = QStringLiteral("%1: nothing to build it from; the table is empty").arg(out.target());
        return false;
    }
    return true;
}

bool readTable(const QString& path, const char* mark, qint64 recordSize, const char* noun, qint32* count,
               QByteArray* records, qint64* fileSize, QString* why)
{
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be opened"));
    const qint64 size = f.size();
    const QByteArray head = f.read(kHeaderSize);
    if (head.size() != kHeaderSize)
        return refuse(QStringLiteral("no header"));
    if (head.left(4) != QByteArray(mark, 4))
        return refuse(QStringLiteral("no layout mark: a file of the 32-bit layout or no cache"));
    if (getInt32(head.constData() + 4) != kLayoutVersion)
        return refuse(
            QStringLiteral("layout version %1, not %2").arg(getInt32(head.constData() + 4)).arg(kLayoutVersion));
    const qint32 n = getInt32(head.constData() + 8);
    // The count is tested for its sign before it is multiplied, and the product is 64-bit because
    // `recordSize` is, so a huge count cannot wrap round and seem to fit. 100 records of 16 bytes
    // need a file of at least 12 + 1600 = 1612 bytes.
    if (n <= 0 || kHeaderSize + recordSize * n > size)
        return refuse(QStringLiteral("%1 count %2 does not fit %3 bytes").arg(QLatin1String(noun)).arg(n).arg(size));
    *records = f.read(recordSize * n);
    if (records->size() != recordSize * n)
        return refuse(QStringLiteral("short directory"));
    *count = n;
    *fileSize = size;
    return true;
}

} // namespace cachefile
