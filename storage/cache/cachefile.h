#pragma once
// Writing and reading the derived cache files. A file is built into a
// temporary file beside its target, checked and renamed into place, so an
// interrupted or failed build leaves the earlier file (or none) behind. They
// are not synced: one cut short by a power loss fails its checksums and is
// built again.
#include <QByteArray>
#include "core/replacefile.h"

#include <QDataStream>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <functional>

class IAppHost;

namespace cachefile {

class Writer {
public:
    explicit Writer(const QString& path);
    ~Writer(); // discards the temporary file unless commit() succeeded

    bool open();
    bool writeInt32(qint32 v);
    bool write(const QByteArray& bytes);
    // Writes `bytes` at `position` and returns to the end.
    bool writeAt(qint64 position, const QByteArray& bytes);
    qint64 position() const { return file.pos(); }
    // Flushes and renames into place; false leaves no file behind.
    bool commit();
    bool failed() const { return broken; }
    QString error() const { return file.errorString(); }
    QString target() const { return targetPath; }

private:
    ReplaceFile file;
    QString targetPath;
    bool broken = false;
};

inline void putInt32(QByteArray& out, qint32 v)
{
    const quint32 u = quint32(v);
    out.append(char(u & 0xff)).append(char((u >> 8) & 0xff)).append(char((u >> 16) & 0xff)).append(char(u >> 24));
}

inline qint32 getInt32(const char* p)
{
    const uchar* b = reinterpret_cast<const uchar*>(p);
    return qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
}

inline void putInt64(QByteArray& out, qint64 v)
{
    putInt32(out, qint32(quint64(v) & 0xffffffffu));
    putInt32(out, qint32(quint64(v) >> 32));
}

inline qint64 getInt64(const char* p)
{
    return qint64(quint64(quint32(getInt32(p))) | quint64(quint32(getInt32(p + 4))) << 32);
}

// The head of "2.bin" and "4.bin": a 4-byte mark naming the file and its
// layout, the layout's version and the record count, all little endian. The
// 64-bit offsets after it let the files pass 4 GB; a file without the mark is
// of the older 32-bit layout (or no cache at all) and is built again.
const qint64 kHeaderSize = 12;
const qint32 kLayoutVersion = 2;
QByteArray header(const char* mark, qint32 count);

// A small derived file written whole, with the checksum of its content beside
// it (the old checksum goes first, so a half-done write never passes).
bool writeWhole(const QString& path, const QByteArray& bytes);
// A derived file written through a data stream in the derived files' form,
// into a temporary file renamed into place, with its checksum beside it (the
// old checksum goes first). False when the stream or the file fails.
bool writeStreamed(const QString& path, const std::function<void(QDataStream&)>& fill);
// The content of a small derived file when it matches its checksum; false
// when it is missing, unreadable or damaged.
bool readWhole(const QString& path, QByteArray* bytes);

// The string form of the data stream: 16-bit little-endian byte count, UTF-8.
// False when the text does not fit the count.
bool putString(QByteArray& out, const QString& text);

// The common start of a build: opens `out`, takes the calling thread's
// connection and runs `countSql`, whose single value is the number of rows to
// export. False, with the reason on the debug output, when any of that fails
// or there is nothing to export.
// `why` gets the reason, with the target named, for the start-up step's log line.
bool startBuild(Writer& out, IAppHost* host, const QString& countSql, QSqlDatabase* db, qint32* rowCount, QString* why);

// The common end of a build: the directory goes in after the count, then the
// file is committed and its checksums written beside it: of the first
// `headLength` bytes (the count, the directory and any empty slots after it)
// and of each record. False, logged under `place` through the host, when any
// of that fails.
bool finishBuild(Writer& out, const char* mark, qint32 count, const QByteArray& directory, qint64 headLength,
                 const QVector<quint32>& recordSums, const QString& target, const char* place, IAppHost* host,
                 QString* why);

// Reads the head of a cache file: its mark, version and count and the
// `recordSize`-byte records that follow it (`noun` names them in a refusal).
// False, with the reason in `why`, when the file cannot be read, is of another
// layout or the count does not fit it.
bool readTable(const QString& path, const char* mark, qint64 recordSize, const char* noun, qint32* count,
               QByteArray* records, qint64* fileSize, QString* why);

} // namespace cachefile
