/*
 * Makes repeatable test bytes, puts archive files together by hand and takes them apart again. An
 * archive here is a 6-byte header followed by chunks, each with a 10-byte big-endian header; the
 * builder and the walker both spell out this layout and must change together. Progress signals are
 * turned into strings, so that tests can compare whole sequences of reports.
 */
#include "archivetestutil.h"

#include "core/bindatastream.h"
#include "storage/archive/operationprogress.h"

#include <QFile>
#include <QtEndian>

namespace archivetest {

// The same seed gives the same bytes on every run. The low bits of such a generator repeat
// quickly, so the lowest eight are dropped.
static quint32 step(quint32& s)
{
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

QByteArray pseudoRandom(int size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char(step(seed));
    return out;
}

QByteArray textLike(int size, quint32 seed)
{
    static const char* words[] = {"حدثنا ",    "عن ",  "قال ",  "رسول ",    "الله ",
                                  "narrated ", "the ", "book ", "chapter ", "\n"};
    QByteArray out;
    out.reserve(size + 16);
    while (out.size() < size)
        out += words[step(seed) % 10];
    // The cut is made by bytes and can split a multi-byte letter, so the result need not be valid
    // UTF-8.
    out.truncate(size);
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture %s", qPrintable(path));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file gives the same empty result as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray rawArchive(const QList<RawChunk>& chunks, qint32 counter, quint16 magic)
{
    QByteArray out(6, Qt::Uninitialized);
    qToBigEndian<quint16>(magic, out.data());
    qToBigEndian<qint32>(counter, out.data() + 2);
    for (const RawChunk& c : chunks) {
        QByteArray h(10, Qt::Uninitialized);
        qToBigEndian<quint16>(c.type, h.data());
        // Any length other than -2 is written as given, even if it contradicts the data.
        qToBigEndian<qint32>(c.length == -2 ? c.data.size() : c.length, h.data() + 2);
        qToBigEndian<qint32>(c.next, h.data() + 6);
        out += h + c.data;
    }
    return out;
}

QByteArray manifestData(const QString& text)
{
    QByteArray bytes;
    {
        // The inner scope ends the stream before its bytes are compressed.
        BinDataStream s(&bytes, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::BigEndian);
        s.writeString(text);
    }
    return qCompress(bytes);
}

RawChunk manifestChunk(const QString& text)
{
    return RawChunk{1, manifestData(text)};
}

QList<Chunk> walkChunks(const QString& path, bool* ok)
{
    const QByteArray b = readFile(path);
    QList<Chunk> out;
    *ok = false;
    if (b.size() < 6)
        return out;
    qint64 pos = 6;
    while (pos < b.size()) {
        if (pos + 10 > b.size())
            return out;
        Chunk c;
        c.offset = pos;
        c.type = qFromBigEndian<quint16>(b.constData() + pos);
        c.length = qFromBigEndian<qint32>(b.constData() + pos + 2);
        c.next = qFromBigEndian<qint32>(b.constData() + pos + 6);
        // Refusing negative lengths also keeps the walk moving forward. On an early return the
        // chunks found so far are handed back with ok false.
        if (c.length < 0 || pos + 10 + c.length > b.size())
            return out;
        out.append(c);
        pos += 10 + c.length;
    }
    *ok = true;
    return out;
}

QByteArray liveBytes(const QString& path)
{
    bool ok = false;
    const QList<Chunk> chunks = walkChunks(path, &ok);
    const QByteArray b = readFile(path);
    // Without a clean walk the file is returned whole.
    if (!ok)
        return b;
    QByteArray out = b.left(6);
    for (const Chunk& c : chunks)
        out += b.mid(c.offset, c.type == 0 ? 10 : 10 + c.length);
    return out;
}

// The lambdas keep a pointer to this log, so the progress object must not send signals after the
// log is gone.
ProgressLog::ProgressLog(OperationProgress* p)
{
    QObject::connect(p, &OperationProgress::progressUpdate, p,
                     [this](qint32 v, const QString& t) { events << QStringLiteral("progress %1 %2").arg(v).arg(t); });
    QObject::connect(p, &OperationProgress::progressCaptionChange, p,
                     [this](const QString& t) { events << QStringLiteral("caption ") + t; });
    QObject::connect(p, &OperationProgress::descAdded, p,
                     [this](const QString& t) { events << QStringLiteral("desc ") + t; });
    QObject::connect(p, &OperationProgress::busyIndicatorProgress, p, [this]() { events << QStringLiteral("busy"); });
    QObject::connect(p, &OperationProgress::cancelEnable, p, [this]() { events << QStringLiteral("cancelEnable"); });
    QObject::connect(p, &OperationProgress::cancelDisable, p, [this]() { events << QStringLiteral("cancelDisable"); });
}

} // namespace archivetest
