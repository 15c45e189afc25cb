// Free-space bookkeeping and the chunk writer, over an in-memory device.
#include "storage/archive/chunkwriter.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace rxzip;

namespace {

struct Device {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    Ref<FreeChunkMaps> maps{new FreeChunkMaps};

    explicit Device(int size)
    {
        bytes = QByteArray(size, '\xAA');
        buffer.open(QIODevice::ReadWrite);
    }
    ChunkHeader header(qint64 at) const { return decodeChunkHeader(bytes.constData() + at); }
};

} // namespace

TEST(FreeChunkMaps, OneOffsetPerLengthAndConsistentRemoval)
{
    FreeChunkMaps m;
    m.addFreeChunk(100, 50);
    m.addFreeChunk(100, 300); // same length: the later one is the one found
    EXPECT_EQ(m.findFreeChunk(100), 300);
    EXPECT_EQ(m.byPos.value(50), 100);

    // Removing the forgotten chunk must not drop the entry of the one still indexed.
    EXPECT_EQ(m.removeFreeChunk(50), 100);
    EXPECT_EQ(m.findFreeChunk(100), 300);
    EXPECT_EQ(m.removeFreeChunk(999), 0);

    // Re-recording an offset with a new length leaves no stale length behind.
    m.addFreeChunk(250, 300);
    EXPECT_EQ(m.findFreeChunk(100), -1);
    EXPECT_EQ(m.findFreeChunk(250), 300);

    m.setTail(600);
    m.setTail(700);
    EXPECT_EQ(m.tail(), 700);
    EXPECT_FALSE(m.byPos.contains(600));
}

TEST(ChunkWriter, StreamChunkSplitsALargerFreeChunk)
{
    Device d(4000);
    d.maps->addFreeChunk(1500, 100);
    d.maps->setTail(4000);
    ChunkWriter w(&d.buffer, d.maps);

    const QByteArray data(1000, 'd');
    ASSERT_EQ(writeChunk(w, 5, data), 100);

    ChunkHeader h = d.header(100);
    EXPECT_EQ(h.type, 5);
    EXPECT_EQ(h.length, 1000);
    EXPECT_EQ(h.next, -1);
    EXPECT_EQ(d.bytes.mid(110, 1000), data);
    // The rest becomes a free chunk of its own right behind the data.
    h = d.header(1110);
    EXPECT_EQ(h.type, 0);
    EXPECT_EQ(h.length, 490);
    EXPECT_EQ(d.maps->findFreeChunk(490), 1110);
    EXPECT_EQ(d.maps->findFreeChunk(1500), -1);
    EXPECT_FALSE(d.maps->byPos.contains(100));
    EXPECT_EQ(d.maps->tail(), 4000);
}

TEST(ChunkWriter, PlacementByFreeChunkLength)
{
    // A free chunk is taken when the data fills it exactly or leaves room for the
    // remainder's header; otherwise the next larger one, or the tail.
    struct Case {
        QList<int> freeLengths;
        int size;
        int expectedLength; // the free chunk used, or -1 for the tail
    } cases[] = {
        {{1000}, 1000, 1000},       {{1010}, 1000, 1010}, // remainder of length 0 with its header
        {{1005}, 1000, -1},                               // remainder could not hold a header
        {{1009, 3000}, 1000, 3000},                       // passed over for the next that fits
        {{1200, 2000}, 1000, 1200},                       // smallest that fits wins
        {{999}, 1000, -1},          {{}, 10, -1},
    };
    for (const Case& c : cases) {
        Device d(20000);
        qint64 pos = 6;
        QMap<int, qint64> where;
        for (int len : c.freeLengths) {
            d.maps->addFreeChunk(len, pos);
            where[len] = pos;
            pos += 10 + len;
        }
        d.maps->setTail(pos);
        ChunkWriter w(&d.buffer, d.maps);
        const qint64 at = writeChunk(w, 2, QByteArray(c.size, 'x'));
        const qint64 expected = c.expectedLength < 0 ? pos : where[c.expectedLength];
        EXPECT_EQ(at, expected) << "size " << c.size << " first free "
                                << (c.freeLengths.isEmpty() ? 0 : c.freeLengths[0]);
        if (c.expectedLength < 0) {
            EXPECT_EQ(d.maps->tail(), pos + 10 + c.size);
        }
    }
}

TEST(ChunkWriter, ChainsConsecutiveChunksOfOneStream)
{
    Device d(0);
    d.maps->setTail(0);
    ChunkWriter w(&d.buffer, d.maps);
    const qint64 a1 = writeChunk(w, 3, "aaa");
    const qint64 a2 = writeChunk(w, 3, "aaaa");
    const qint64 b1 = writeChunk(w, 4, "b");
    const qint64 m = writeChunk(w, kManifestType, "mm");
    ASSERT_EQ(a1, 0);
    ASSERT_EQ(a2, 13);
    ASSERT_EQ(b1, 27);
    EXPECT_EQ(d.header(a1).next, a2);
    EXPECT_EQ(d.header(a2).next, -1);
    EXPECT_EQ(d.header(b1).next, -1);
    EXPECT_EQ(d.header(m).type, kManifestType);
    EXPECT_EQ(m, 38);
    EXPECT_EQ(d.maps->tail(), 50);
    EXPECT_EQ(w.chunksWritten, 4);
}

TEST(ChunkWriter, FailsWithoutSpaceOrWhenTheDeviceRefuses)
{
    {
        Device d(100);
        ChunkWriter w(&d.buffer, d.maps); // no tail recorded
        EXPECT_EQ(writeChunk(w, kManifestType, "m"), -1);
        EXPECT_EQ(writeChunk(w, 2, "m"), -1);
    }
    {
        QByteArray bytes(100, 0);
        QBuffer ro(&bytes);
        ro.open(QIODevice::ReadOnly);
        Ref<FreeChunkMaps> maps(new FreeChunkMaps);
        maps->setTail(6);
        ChunkWriter w(&ro, maps);
        EXPECT_EQ(writeChunk(w, 2, "data"), -1);
        EXPECT_EQ(maps->tail(), 6) << "a failed write takes no space";
    }
    {
        // Offsets are 32-bit: nothing may end past 2147483647.
        Device d(10);
        d.maps->setTail(kMaxArchiveSize - 12);
        ChunkWriter w(&d.buffer, d.maps);
        EXPECT_EQ(writeChunk(w, 2, "abc"), -1);
        EXPECT_EQ(d.bytes.size(), 10);
    }
}
