#include "core/bindatastream.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

QByteArray written(QDataStream::ByteOrder order, const QString& text)
{
    QByteArray bytes;
    BinDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out.setByteOrder(order);
    out.writeString(text);
    return bytes;
}

QString readBack(const QByteArray& bytes, QDataStream::ByteOrder order = QDataStream::BigEndian)
{
    BinDataStream in(bytes);
    in.setByteOrder(order);
    return in.readString();
}

} // namespace

TEST(BinDataStreamString, ByteLayoutInBothOrders)
{
    EXPECT_EQ(written(QDataStream::BigEndian, "abc").toHex(' '), QByteArray("00 03 61 62 63"));
    EXPECT_EQ(written(QDataStream::LittleEndian, "abc").toHex(' '), QByteArray("03 00 61 62 63"));
    // Four Arabic letters are eight UTF-8 bytes: the count is bytes, not characters.
    const QString word = QString::fromUtf8("كتاب");
    const QByteArray le = written(QDataStream::LittleEndian, word);
    EXPECT_EQ(le.left(2).toHex(), QByteArray("0800"));
    EXPECT_EQ(le.size(), 10);
    EXPECT_EQ(readBack(le, QDataStream::LittleEndian), word);
}

TEST(BinDataStreamString, EmptyAndNullWriteBareCountAndReadEmpty)
{
    for (const QString& text : {QString(), QString("")}) {
        const QByteArray bytes = written(QDataStream::BigEndian, text);
        EXPECT_EQ(bytes.toHex(), QByteArray("0000"));
        const QString back = readBack(bytes);
        EXPECT_TRUE(back.isEmpty());
        EXPECT_FALSE(back.isNull());
    }
}

TEST(BinDataStreamString, LongTextsUseUnsignedCount)
{
    for (int n : {40000, 65535}) {
        const QString text(n, QLatin1Char('x'));
        const QByteArray bytes = written(QDataStream::BigEndian, text);
        ASSERT_EQ(bytes.size(), n + 2);
        EXPECT_EQ(readBack(bytes), text) << n;
    }
}

TEST(BinDataStreamString, OverlongTextIsCutAtCharacterBoundary)
{
    // 32768 two-byte letters: 65536 bytes, one over the limit.
    const QString text(32768, QChar(0x0628));
    const QByteArray bytes = written(QDataStream::BigEndian, text);
    BinDataStream in(bytes);
    const quint16 count = in.readUInt16();
    EXPECT_EQ(count, 65534);
    EXPECT_EQ(bytes.size(), 2 + int(count));
    EXPECT_EQ(readBack(bytes), QString(32767, QChar(0x0628)));
}

TEST(BinDataStreamString, ZeroCharacterTruncatesButFieldsLineUp)
{
    QByteArray bytes;
    {
        BinDataStream out(&bytes, QIODevice::WriteOnly);
        out.writeString(QString("ab") + QChar(0) + QString("cd"));
        out << qint32(77);
    }
    BinDataStream in(bytes);
    EXPECT_EQ(in.readString(), QString("ab"));
    EXPECT_EQ(in.readInt32(), 77);
    EXPECT_EQ(in.status(), QDataStream::Ok);
}

TEST(BinDataStreamString, ShortReads)
{
    // Count 10 with four bytes left: null, and those bytes are consumed.
    BinDataStream in(QByteArray::fromHex("000a61626364"));
    const QString s = in.readString();
    EXPECT_TRUE(s.isNull());
    EXPECT_TRUE(in.atEnd());

    // A count that cannot be read: empty string, read-past-end status.
    BinDataStream half(QByteArray::fromHex("00"));
    const QString t = half.readString();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(t.isNull());
    EXPECT_EQ(half.status(), QDataStream::ReadPastEnd);
}

TEST(BinDataStreamScalars, DefaultOrderAndChainedWrites)
{
    QByteArray bytes;
    {
        BinDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(0x01020304) << quint16(0xA0B0) << qint8(-1) << true << qint64(-2);
    }
    EXPECT_EQ(bytes.toHex(' '), QByteArray("01 02 03 04 a0 b0 ff 01 ff ff ff ff ff ff ff fe"));
    BinDataStream in(bytes);
    EXPECT_EQ(in.readInt32(), 0x01020304);
    EXPECT_EQ(in.readUInt16(), 0xA0B0);
    EXPECT_EQ(in.readChar(), char(-1));
    EXPECT_TRUE(in.readBool());
    EXPECT_EQ(in.readInt64(), -2);
}

TEST(BinDataStreamScalars, ReadPastEndYieldsZero)
{
    BinDataStream in(QByteArray::fromHex("0102"));
    EXPECT_EQ(in.readInt32(), 0);
    EXPECT_EQ(in.status(), QDataStream::ReadPastEnd);
    EXPECT_EQ(in.readUInt16(), 0);
    EXPECT_FALSE(in.readBool());
}

TEST(BinDataStreamScalars, LittleEndianFloatAndDouble)
{
    QByteArray bytes;
    {
        BinDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        out.setByteOrder(QDataStream::LittleEndian);
        out << 1.5 << float(2.25) << quint32(1);
    }
    // Qt 4.6 streams write a float as 4 bytes only under single precision; the
    // default is double precision, so both take 8 bytes here.
    EXPECT_EQ(bytes.size(), 8 + 8 + 4);
    EXPECT_EQ(bytes.right(4).toHex(), QByteArray("01000000"));
    BinDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    in.setByteOrder(QDataStream::LittleEndian);
    EXPECT_DOUBLE_EQ(in.readDouble(), 1.5);
    EXPECT_FLOAT_EQ(in.readFloat(), 2.25f);
    EXPECT_EQ(in.readUInt32(), 1u);
}
