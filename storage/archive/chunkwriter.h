#pragma once
// On-disk layout of an archive and the free-space bookkeeping of its writer.
//
// File: quint16 magic, qint32 entry counter, then a gapless run of chunks, each
// {quint16 type, qint32 length, qint32 next, length data bytes}, all big-endian.
// Type 0 is free space, 1 the manifest, 2 and above the stream id of one file.
#include "core/ref.h"

#include <QByteArray>
#include <QMap>

class QIODevice;

namespace rxzip {
constexpr quint16 kMagic = 0xFACE;
constexpr int kFileHeaderSize = 6;
constexpr int kChunkHeaderSize = 10;
constexpr int kBlockSize = 40960; // uncompressed bytes per stream chunk
constexpr quint16 kFreeType = 0;
constexpr quint16 kManifestType = 1;
constexpr quint16 kFirstStreamId = 2;
// Length that stands for the tail: everything from there on may be written.
constexpr int kTailLength = 2147483647;
// Offsets are stored as qint32, so no chunk may end beyond this.
constexpr qint64 kMaxArchiveSize = 2147483647;

struct ChunkHeader {
    quint16 type = 0;
    qint32 length = 0;
    qint32 next = -1;
};

QByteArray encodeChunkHeader(quint16 type, qint32 length, qint32 next);
ChunkHeader decodeChunkHeader(const char* bytes);
// Reads the header at offset; false when the device cannot seek there or it is short.
bool readChunkHeader(QIODevice* device, qint64 offset, ChunkHeader* header);
// Writes at offset; false unless every byte was taken.
bool writeAt(QIODevice* device, qint64 offset, const QByteArray& bytes);
bool writeInt32At(QIODevice* device, qint64 offset, qint32 value);
bool writeUInt16At(QIODevice* device, qint64 offset, quint16 value);
} // namespace rxzip

// Free chunks of the open archive, indexed both ways; rebuilt at every open.
// The tail is recorded under kTailLength.
struct FreeChunkMaps {
    QMap<int, qint64> byLength; // one offset per length; a later chunk replaces an earlier one
    QMap<qint64, int> byPos;

    void addFreeChunk(int length, qint64 offset);
    qint64 findFreeChunk(int length) const;
    // Returns the length that was recorded for the offset, 0 when none.
    int removeFreeChunk(qint64 offset);

    qint64 tail() const { return findFreeChunk(rxzip::kTailLength); }
    void setTail(qint64 offset);
    void clear()
    {
        byLength.clear();
        byPos.clear();
    }
};

// One per save: links consecutive chunks of one stream and takes space from the index.
struct ChunkWriter {
    ChunkWriter(QIODevice* device, const Ref<FreeChunkMaps>& freeChunks) : device(device), freeChunks(freeChunks) {}

    QIODevice* device;
    int lastChunkPos = -1;
    int lastType = -1;
    Ref<FreeChunkMaps> freeChunks;
    int chunksWritten = 0;
};

// Returns the offset the chunk went to, or -1 when no space fits or the device fails.
// A stream chunk takes the smallest free chunk that it fills exactly or that leaves
// room for the header of the remainder, else the tail. The manifest always goes to
// the tail, and its type is set only once its data is in place.
qint64 writeChunk(ChunkWriter& writer, quint16 type, const QByteArray& data);
