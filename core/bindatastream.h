#pragma once
// The binary stream of every file and message of our own: QDataStream with
// value-returning readers and a 16-bit-length UTF-8 string form. It sets no byte
// order or version of its own; callers pin both (the derived files through
// zvn::setCacheStreamFormat).
#include <QByteArray>
#include <QDataStream>
#include <QString>

class BinDataStream : public QDataStream {
public:
    BinDataStream();
    explicit BinDataStream(QIODevice* device);
    BinDataStream(QByteArray* bytes, QIODevice::OpenMode mode);
    explicit BinDataStream(const QByteArray& bytes);
    ~BinDataStream();

    BinDataStream& operator<<(double v);
    BinDataStream& operator<<(float v);
    BinDataStream& operator<<(bool v);
    BinDataStream& operator<<(qint64 v);
    BinDataStream& operator<<(quint64 v);
    BinDataStream& operator<<(qint32 v);
    BinDataStream& operator<<(quint32 v);
    BinDataStream& operator<<(qint16 v);
    BinDataStream& operator<<(quint16 v);
    BinDataStream& operator<<(qint8 v);
    BinDataStream& operator<<(quint8 v);

    double readDouble();
    float readFloat();
    bool readBool();
    qint64 readInt64();
    quint64 readUInt64();
    qint32 readInt32();
    quint32 readUInt32();
    qint16 readInt16();
    quint16 readUInt16();
    qint8 readInt8();
    quint8 readUInt8();
    char readChar();

    // A text over 65535 UTF-8 bytes is cut at the last whole character that
    // fits, so the count always matches the bytes that follow.
    BinDataStream& writeString(const QString& text);
    // Null when the bytes run short of the count; decoding stops at a zero byte.
    QString readString();

    static const int maxStringBytes = 65535;
};

namespace zvn {

// Pins a stream to the form the derived files are written in.
inline void setCacheStreamFormat(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setByteOrder(QDataStream::BigEndian);
}

} // namespace zvn
