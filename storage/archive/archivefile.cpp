/*
 * Holds one entry of an archive and moves its bytes in and out. A new entry refers to a source
 * file on disk, which is copied when extracted or compressed block by block when stored. A stored
 * entry refers to the first of a chain of chunks in the archive device, and extraction follows
 * that chain, checking each chunk before its data is used. The same work is also available in two
 * halves: one collects the compressed chunks from the device, the other inflates them into a file
 * without touching the entry, and the progress can be reported afterwards.
 */
#include "storage/archive/archivefile.h"

#include "storage/archive/archivefolder.h"
#include "storage/archive/chunkwriter.h"
#include "storage/archive/operationprogress.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <climits>

using namespace rxzip;

namespace {
const QString kExtractCaption = QStringLiteral("استخراج:");
const QString kExtractFailed = QStringLiteral("فشلت عملية استخراج الملف.");

void reportFailure(const QPointer<OperationProgress>& p)
{
    progress::description(p, QStringLiteral("\r\n"));
    progress::description(p, kExtractFailed + QStringLiteral("\r\n"));
}
} // namespace

// Gives a null reference when the folder already has an entry of that name or the file is larger
// than INT_MAX bytes. A missing source ends the program through qFatal, but only after the name
// check, so a duplicate name returns null first.
Ref<IArchiveFile> ArchiveFile::create(ArchiveFolder* folder, const QString& sourcePath, quint16 streamId)
{
    const QFileInfo info(sourcePath);
    const QString name = info.fileName();
    if (!folder->find(name).isNull())
        return Ref<IArchiveFile>();
    if (!info.exists())
        qFatal("ArchiveFile::create file doesn't exist.");
    // Sizes are held in 32 bits, as in the manifest.
    if (info.size() > INT_MAX)
        return Ref<IArchiveFile>();
    auto* file = new ArchiveFile;
    file->m_streamID = streamId;
    file->m_name = name;
    file->m_size = int(info.size());
    file->m_parent = Ref<IArchiveFolder>(folder, false);
    file->m_state = New;
    file->m_sourcePath = info.absoluteFilePath();
    // No chunk yet; store() fills this in.
    file->m_firstChunk = -1;
    Ref<IArchiveFile> ref(file);
    folder->fileList().append(ref);
    return ref;
}

// Adds an entry for data already in the archive. Neither the name nor the chain is checked here:
// extraction checks the chain when it reads it. A negative firstChunk means the entry has no
// chunks.
Ref<IArchiveFile> ArchiveFile::makeStored(ArchiveFolder* folder, const QString& name, int size, quint16 streamId,
                                          qint64 firstChunk, QIODevice* device)
{
    auto* file = new ArchiveFile;
    file->m_streamID = streamId;
    file->m_name = name;
    file->m_size = size;
    file->m_parent = Ref<IArchiveFolder>(folder, false);
    file->m_state = Stored;
    file->m_firstChunk = firstChunk;
    file->m_device = device;
    Ref<IArchiveFile> ref(file);
    folder->fileList().append(ref);
    return ref;
}

QString ArchiveFile::path() const
{
    // The parent's path leads: "a" in a folder with path "x" gives "x/a". Without a parent the
    // name stands alone, except that "root" gives an empty path.
    if (!m_parent.isNull())
        return m_parent->path() + QLatin1Char('/') + m_name;
    return m_name == QLatin1String("root") ? QString() : m_name;
}

bool ArchiveFile::extract(const QString& path, QPointer<OperationProgress> progress)
{
    const QString text = this->path();
    progress::caption(progress, kExtractCaption);
    progress::update(progress, 0, text);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = extract(&out, progress);
    // Flushing comes first in the expression so that it runs even after a failed extraction;
    // buffered data that cannot be written turns success into failure.
    ok = out.flush() && ok;
    // Ordinary permissions: nobody but the owner writes an extracted file.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
                       | QFile::ReadOther);
    out.close();
    return ok;
}

bool ArchiveFile::extract(QIODevice* device, QPointer<OperationProgress> progress)
{
    const QString text = path();
    if (m_state == New)
        return copySource(device, text, progress);
    if (m_state == Stored)
        return extractStored(device, text, progress);
    return false;
}

bool ArchiveFile::copySource(QIODevice* device, const QString& text, QPointer<OperationProgress> progress)
{
    QFile src(m_sourcePath);
    if (!src.open(QIODevice::ReadOnly))
        return false;
    progress::update(progress, 0, text);
    qint64 copied = 0;
    QByteArray buf;
    // Copies the size recorded when the entry was created: bytes appended to the source since are
    // left out, and a source that has shrunk fails. For size 0 the loop is not entered, so the
    // percentage never divides by zero.
    while (!src.atEnd() && copied < m_size) {
        const qint64 want = qMin<qint64>(m_size - copied, kBlockSize);
        buf = src.read(want);
        if (buf.size() != want)
            return false;
        if (device->write(buf) != buf.size())
            return false;
        copied += buf.size();
        progress::update(progress, qint32(copied * 100 / m_size), text);
    }
    return copied == m_size;
}

bool ArchiveFile::extractStored(QIODevice* device, const QString& text, QPointer<OperationProgress> progress)
{
    if (!m_device || !m_device->isOpen()) {
        reportFailure(progress);
        return false;
    }
    // Having no chunks is valid only for an empty file; any other size means the data is missing.
    if (m_firstChunk < 0) {
        if (m_size != 0) {
            reportFailure(progress);
            return false;
        }
        progress::update(progress, 100, text);
        return true;
    }
    QIODevice* archive = m_device.data();
    const qint64 archiveSize = archive->size();
    // Rounded up, so two and a half blocks count as 3. At least 1, because it divides the progress
    // below.
    const qint64 blocks = qMax<qint64>(1, (qint64(m_size) + kBlockSize - 1) / kBlockSize);
    qint64 written = 0;
    qint64 i = 0;
    qint64 c = m_firstChunk;
    // Every chunk adds at least one byte within the size and is visited once,
    // so a damaged chain cannot loop or grow the output past the size.
    QSet<qint64> seen;
    while (c != -1) {
        ChunkHeader h;
        if (seen.contains(c)) {
            reportFailure(progress);
            return false;
        }
        seen.insert(c);
        // The header must lie wholly inside the archive before it is read, and the data before
        // that is read. The type ties the chunk to this entry's stream, and the 4 bytes are the
        // size prefix decoded below.
        if (c < kFileHeaderSize || c + kChunkHeaderSize > archiveSize || !readChunkHeader(archive, c, &h)
            || h.type != m_streamID || h.length < 4 || c + kChunkHeaderSize + h.length > archiveSize) {
            reportFailure(progress);
            return false;
        }
        // Relies on the header read leaving the device at the chunk's data.
        const QByteArray data = archive->read(h.length);
        if (data.size() != h.length) {
            reportFailure(progress);
            return false;
        }
        // The block size leads the compressed data; bound it before anything is allocated.
        const quint32 expected = qFromBigEndian<quint32>(data.constData());
        // The sum is checked before inflating: with 90 of 100 bytes written, a block of 20 is
        // refused.
        if (expected == 0 || expected > quint32(kBlockSize) || written + expected > m_size) {
            reportFailure(progress);
            return false;
        }
        const QByteArray block = qUncompress(data);
        // qUncompress returns an empty array for corrupt data; as expected is never 0 here, that
        // shows as a size mismatch.
        if (block.size() != int(expected)) {
            reportFailure(progress);
            return false;
        }
        if (device->write(block) != block.size()) {
            reportFailure(progress);
            return false;
        }
        written += block.size();
        ++i;
        // Chunks may be smaller than a full block and so outnumber the estimate. With 3 blocks the
        // steps are 33, 66 and 100, and a fourth chunk stays at 100.
        progress::update(progress, qint32(qMin<qint64>(100, 100 * i / blocks)), text);
        c = h.next;
    }
    // A chain that ends early passes every check in the loop and is caught only here.
    if (written != m_size) {
        reportFailure(progress);
        return false;
    }
    return true;
}

// Walks the chain under the same checks as extractStored but keeps the data compressed and reports
// nothing. The total comes from the size prefixes, so corrupt compressed data shows up only in
// inflateToFile. After a false return the list may hold the chunks read so far.
bool ArchiveFile::readStoredChunks(QList<QByteArray>* chunks) const
{
    chunks->clear();
    if (m_state != Stored || !m_device || !m_device->isOpen())
        return false;
    if (m_firstChunk < 0)
        return m_size == 0;
    QIODevice* archive = m_device.data();
    const qint64 archiveSize = archive->size();
    qint64 total = 0;
    qint64 c = m_firstChunk;
    QSet<qint64> seen;
    while (c != -1) {
        ChunkHeader h;
        if (seen.contains(c))
            return false;
        seen.insert(c);
        if (c < kFileHeaderSize || c + kChunkHeaderSize > archiveSize || !readChunkHeader(archive, c, &h)
            || h.type != m_streamID || h.length < 4 || c + kChunkHeaderSize + h.length > archiveSize)
            return false;
        const QByteArray data = archive->read(h.length);
        if (data.size() != h.length)
            return false;
        const quint32 expected = qFromBigEndian<quint32>(data.constData());
        if (expected == 0 || expected > quint32(kBlockSize) || total + expected > m_size)
            return false;
        total += expected;
        chunks->append(data);
        c = h.next;
    }
    return total == m_size;
}

// Returns -1 on success, the index of the chunk that failed, or the number of chunks when the
// fault lies with the file or the total size. With 3 chunks, a corrupt second one gives 1 and a
// file that cannot be opened gives 3. Each chunk must hold at least 4 bytes, as readStoredChunks
// ensures.
int ArchiveFile::inflateToFile(const QList<QByteArray>& chunks, qint64 size, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return chunks.size();
    qint64 written = 0;
    for (int i = 0; i < chunks.size(); ++i) {
        const QByteArray& data = chunks.at(i);
        const quint32 expected = qFromBigEndian<quint32>(data.constData());
        const QByteArray block = qUncompress(data);
        if (block.size() != int(expected) || out.write(block) != block.size())
            return i;
        written += block.size();
    }
    if (!out.flush() || written != size)
        return chunks.size();
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
                       | QFile::ReadOther);
    return -1;
}

// Replays the caption and the percentages of an extraction for chunks that were inflated
// elsewhere, using the same block estimate as extractStored.
void ArchiveFile::reportExtracted(QPointer<OperationProgress> progress, int chunkCount) const
{
    if (!progress)
        return;
    const QString text = path();
    progress::caption(progress, kExtractCaption);
    progress::update(progress, 0, text);
    if (m_firstChunk < 0) {
        progress::update(progress, 100, text);
        return;
    }
    const qint64 blocks = qMax<qint64>(1, (qint64(m_size) + kBlockSize - 1) / kBlockSize);
    for (qint64 i = 1; i <= chunkCount; ++i)
        progress::update(progress, qint32(qMin<qint64>(100, 100 * i / blocks)), text);
}

bool ArchiveFile::store(ChunkWriter& writer)
{
    if (m_state != New)
        return false;
    QFile src(m_sourcePath);
    if (!src.open(QIODevice::ReadOnly))
        return false;
    // An empty file is stored as an entry without chunks, which extraction reads back empty.
    qint64 first = -1;
    qint64 written = 0;
    QByteArray buf(kBlockSize, Qt::Uninitialized);
    while (written < m_size) {
        const qint64 want = qMin<qint64>(m_size - written, kBlockSize);
        // A short read is accepted here and becomes a smaller chunk; the loop goes on until the
        // recorded size is reached.
        const qint64 got = src.read(buf.data(), want);
        if (got <= 0)
            return false; // read error, or the source shrank since it was added
        const qint64 at =
            writeChunk(writer, m_streamID, qCompress(reinterpret_cast<const uchar*>(buf.constData()), int(got), -1));
        if (at < 0)
            return false;
        if (first < 0)
            first = at;
        written += got;
    }
    // Set only once all chunks are written, so a failed store leaves the entry's previous value in
    // place.
    m_firstChunk = first;
    return true;
}
