/*
 * Adds typed readers and a compact string form to QDataStream. The numeric readers go through one
 * helper that turns a short read into zero, so callers tell a stored zero from missing data by the
 * stream's status. Strings are a 16-bit byte count and then UTF-8, built on the same integer calls
 * and so subject to the stream's byte order.
 */
#include "core/bindatastream.h"

#include <QVarLengthArray>

BinDataStream::BinDataStream() {}
BinDataStream::BinDataStream(QIODevice* device) : QDataStream(device) {}
BinDataStream::BinDataStream(QByteArray* bytes, QIODevice::OpenMode mode) : QDataStream(bytes, mode) {}
BinDataStream::BinDataStream(const QByteArray& bytes) : QDataStream(bytes) {}
BinDataStream::~BinDataStream() {}

// Returns the derived type, so a chain of writes can go on to writeString.
#define ZVN_BDS_WRITER(T)                                                                                              \
    BinDataStream& BinDataStream::operator<<(T v)                                                                      \
    {                                                                                                                  \
        QDataStream::operator<<(v);                                                                                    \
        return *this;                                                                                                  \
    }
ZVN_BDS_WRITER(double)
ZVN_BDS_WRITER(float)
ZVN_BDS_WRITER(bool)
ZVN_BDS_WRITER(qint64)
ZVN_BDS_WRITER(quint64)
ZVN_BDS_WRITER(qint32)
ZVN_BDS_WRITER(quint32)
ZVN_BDS_WRITER(qint16)
ZVN_BDS_WRITER(quint16)
ZVN_BDS_WRITER(qint8)
ZVN_BDS_WRITER(quint8)
#undef ZVN_BDS_WRITER

namespace {
// QDataStream leaves the target untouched on a short read; start from zero.
template <typename T> T readValue(QDataStream& s)
{
    T v = T();
    s >> v;
    // The status sticks until it is reset: after one short read, later values come back as zero
    // too, even if bytes are left.
    if (s.status() == QDataStream::ReadPastEnd)
        v = T();
    return v;
}
} // namespace

double BinDataStream::readDouble()
{
    return readValue<double>(*this);
}
// From stream version Qt_4_6 on, the stream's floating-point precision sets the width; at its
// default a float takes eight bytes, so writer and reader must agree on it.
float BinDataStream::readFloat()
{
    return readValue<float>(*this);
}
bool BinDataStream::readBool()
{
    return readValue<bool>(*this);
}
qint64 BinDataStream::readInt64()
{
    return readValue<qint64>(*this);
}
quint64 BinDataStream::readUInt64()
{
    return readValue<quint64>(*this);
}
qint32 BinDataStream::readInt32()
{
    return readValue<qint32>(*this);
}
quint32 BinDataStream::readUInt32()
{
    return readValue<quint32>(*this);
}
qint16 BinDataStream::readInt16()
{
    return readValue<qint16>(*this);
}
quint16 BinDataStream::readUInt16()
{
    return readValue<quint16>(*this);
}
qint8 BinDataStream::readInt8()
{
    return readValue<qint8>(*this);
}
quint8 BinDataStream::readUInt8()
{
    return readValue<quint8>(*this);
}
char BinDataStream::readChar()
{
    return char(readInt8());
}

BinDataStream& BinDataStream::writeString(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > maxStringBytes) {
        // If a three-byte character starts at 65534, byte 65535 is a continuation byte; n steps
        // back to 65534 and the character is dropped whole.
        int n = maxStringBytes;
        // Step back over UTF-8 continuation bytes to a character boundary.
        while (n > 0 && (uchar(bytes.at(n)) & 0xC0) == 0x80)
            --n;
        bytes.truncate(n);
    }
    *this << quint16(bytes.size());
    if (!bytes.isEmpty())
        writeRawData(bytes.constData(), bytes.size());
    return *this;
}

QString BinDataStream::readString()
{
    // A count that is itself cut short reads as 0, which gives an empty string, not a null one.
    const quint16 n = readUInt16();
    // Most strings are words: a stack buffer spares an allocation per read.
    QVarLengthArray<char, 256> buffer(int(n) + 1);
    const int got = n ? readRawData(buffer.data(), n) : 0;
    if (got != int(n))
        return QString();
    buffer[n] = '\0';
    // All n bytes are already consumed, so the stream stands at the next field even when a zero
    // byte ends the text early: five bytes "ab", zero, "cd" give "ab".
    const int length = int(qstrlen(buffer.constData())); // up to the first zero byte
    if (length == 0)
        return QStringLiteral(""); // empty, not null
    return QString::fromUtf8(buffer.constData(), length);
}
