/*
 * Packs and unpacks the ten-byte chunk headers and finds a place in the archive file for each new
 * chunk. writeChunk() takes room from the free-space index, writes through the positioned helpers,
 * links the chunk to the previous one of its stream and then updates the index. A failure part-way
 * leaves device and index as they are at that moment, so the caller has to restore both.
 */
#include "storage/archive/chunkwriter.h"

#include <QIODevice>
#include <QtEndian>

namespace rxzip {

QByteArray encodeChunkHeader(quint16 type, qint32 length, qint32 next)
{
    // Type sits at byte 0, length at 2 and next at 6: type 2, length 5, next -1 gives 00 02, 00 00
    // 00 05, FF FF FF FF.
    QByteArray out(kChunkHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint16>(type, out.data());
    qToBigEndian<qint32>(length, out.data() + 2);
    qToBigEndian<qint32>(next, out.data() + 6);
    return out;
}

ChunkHeader decodeChunkHeader(const char* bytes)
{
    ChunkHeader h;
    h.type = qFromBigEndian<quint16>(bytes);
    h.length = qFromBigEndian<qint32>(bytes + 2);
    h.next = qFromBigEndian<qint32>(bytes + 6);
    return h;
}

bool readChunkHeader(QIODevice* device, qint64 offset, ChunkHeader* header)
{
    if (offset < 0 || !device->seek(offset))
        return false;
    char buf[kChunkHeaderSize];
    if (device->read(buf, kChunkHeaderSize) != kChunkHeaderSize)
        return false;
    *header = decodeChunkHeader(buf);
    return true;
}

bool writeAt(QIODevice* device, qint64 offset, const QByteArray& bytes)
{
    return device->seek(offset) && device->write(bytes) == bytes.size();
}

bool writeInt32At(QIODevice* device, qint64 offset, qint32 value)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian<qint32>(value, b.data());
    return writeAt(device, offset, b);
}

bool writeUInt16At(QIODevice* device, qint64 offset, quint16 value)
{
    QByteArray b(2, Qt::Uninitialized);
    qToBigEndian<quint16>(value, b.data());
    return writeAt(device, offset, b);
}

} // namespace rxzip

using namespace rxzip;

void FreeChunkMaps::addFreeChunk(int length, qint64 offset)
{
    // An offset recorded again (a merged run) must not leave its old length behind.
    auto old = byPos.constFind(offset);
    if (old != byPos.constEnd() && old.value() != length)
        removeFreeChunk(offset);
    // A second free chunk of 100 bytes hides the first from writeChunk(), yet both stay in byPos
    // and can still be merged with a neighbour.
    byLength.insert(length, offset);
    byPos.insert(offset, length);
}

qint64 FreeChunkMaps::findFreeChunk(int length) const
{
    return byLength.value(length, -1);
}

int FreeChunkMaps::removeFreeChunk(qint64 offset)
{
    const int length = byPos.take(offset);
    // Only drop the length entry when it points here; it may name another chunk.
    auto it = byLength.find(length);
    if (it != byLength.end() && it.value() == offset)
        byLength.erase(it);
    return length;
}

void FreeChunkMaps::setTail(qint64 offset)
{
    const qint64 old = tail();
    if (old >= 0)
        byPos.remove(old);
    byLength.insert(kTailLength, offset);
    byPos.insert(offset, kTailLength);
}

qint64 writeChunk(ChunkWriter& writer, quint16 type, const QByteArray& data)
{
    FreeChunkMaps& maps = *writer.freeChunks;
    const int size = data.size();
    qint64 offset = -1;
    int slot = -1;
    if (type == kManifestType) {
        offset = maps.tail();
        slot = kTailLength;
    } else {
        // Keys ascend, so the tail's length, the largest int, is tried last. For 100 data bytes a
        // slot of 105 is skipped, since 5 spare bytes cannot hold a header, while 110 fits and
        // leaves a free chunk of length 0.
        for (auto it = maps.byLength.constBegin(); it != maps.byLength.constEnd(); ++it) {
            const int k = it.key();
            // A smaller remainder could not carry its own header.
            if (k == kTailLength || k == size || (k >= size && k - size >= kChunkHeaderSize)) {
                offset = it.value();
                slot = k;
                break;
            }
        }
    }
    if (offset < 0)
        return -1;
    const qint64 end = offset + kChunkHeaderSize + size;
    if (end > kMaxArchiveSize)
        return -1;

    QIODevice* dev = writer.device;
    // The manifest is written as free space first and marked only when whole, so
    // a failure half-way never leaves a damaged last manifest in the file.
    const quint16 firstType = type == kManifestType ? kFreeType : type;
    if (!writeAt(dev, offset, encodeChunkHeader(firstType, size, -1) + data))
        return -1;
    if (type == kManifestType) {
        if (!writeUInt16At(dev, offset, kManifestType))
            return -1;
    }

    // lastType starts at -1 and follows the stream being written, so the first chunk of a stream
    // links nothing. The link is set only after the new chunk is on the device.
    if (int(type) == writer.lastType && writer.lastChunkPos >= 0) {
        if (!writeInt32At(dev, writer.lastChunkPos + 6, qint32(offset)))
            return -1;
    }

    if (slot == kTailLength) {
        maps.setTail(end);
    } else {
        maps.removeFreeChunk(offset);
        // On an exact fit rest is -10 and goes unused: there is no remainder to record.
        const int rest = slot - size - kChunkHeaderSize;
        if (slot > size) {
            if (!writeAt(dev, end, encodeChunkHeader(kFreeType, rest, -1)))
                return -1;
            maps.addFreeChunk(rest, end);
        }
    }

    writer.lastChunkPos = int(offset);
    writer.lastType = type;
    ++writer.chunksWritten;
    return offset;
}
