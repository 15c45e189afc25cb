/*
 * Keeps a tree of folders and files in one chunked file. open() walks the chunks to rebuild the
 * free-space index and loads the last manifest as the tree; adding and removing files then only
 * edits that tree and two pending tables. save() stores the additions through a ChunkWriter,
 * appends a new manifest, and after that frees old space and tries to shorten the file. The index
 * is shared by the writer, freeRegion() and moveManifestBack(), so save() copies it first for
 * rollback() to restore.
 */
#include "storage/archive/rxzip.h"

#include "storage/archive/archivefile.h"
#include "storage/archive/archivefolder.h"
#include "core/bindatastream.h"
#include "storage/archive/archivemanifest.h"
#include "storage/archive/operationprogress.h"

#include <QFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>

using namespace rxzip;

namespace {
const QString kSaveCaption = QStringLiteral("حفظ:");
const QString kDeleting = QStringLiteral("إجراء الحذف..");
const QString kAdding = QStringLiteral("إجراء الإضافة..");

const QFile::Permissions kOrdinaryPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;

// Recurses through the tree and returns 0 when it holds no files. open() needs this besides the
// chunk types, because the manifest may name an id that no chunk in the file carries.
int largestStreamId(IArchiveFolder* folder)
{
    int best = 0;
    const Array<Ref<IArchiveFile>> files = folder->files();
    for (int i = 0; i < files.size(); ++i)
        best = qMax(best, int(static_cast<ArchiveFile*>(files[i].get())->streamID()));
    const Array<Ref<IArchiveFolder>> subs = folder->subFolders();
    for (int i = 0; i < subs.size(); ++i)
        best = qMax(best, largestStreamId(subs[i].get()));
    return best;
}
// Whether the folder hangs below root: entries of another archive's tree must not
// free chunks in this one.
bool inTree(IArchiveFolder* folder, IArchiveFolder* root)
{
    // The depth cap ends the walk should parent links ever form a loop. A folder detached by
    // removeFolder() has no parent, so the walk from it ends at null and gives false.
    for (int depth = 0; folder && depth < 100000; ++depth) {
        if (folder == root)
            return true;
        auto* f = dynamic_cast<ArchiveFolder*>(folder);
        folder = f ? f->parent().get() : nullptr;
    }
    return false;
}

// Pending entries in the order they were added, so the same additions always give
// the same file (the generated data files are reproducible).
QList<Ref<IArchiveFile>> byStreamId(const QHash<QString, Ref<IArchiveFile>>& table)
{
    // QHash yields its values in an arbitrary order that can differ between runs, hence the sort.
    QList<Ref<IArchiveFile>> entries = table.values();
    std::sort(entries.begin(), entries.end(), [](const Ref<IArchiveFile>& a, const Ref<IArchiveFile>& b) {
        return static_cast<ArchiveFile*>(a.get())->streamID() < static_cast<ArchiveFile*>(b.get())->streamID();
    });
    return entries;
}
} // namespace

RXZip::RXZip(QObject* parent) : QObject(parent), m_file(new QFile(this)), m_freeChunks(new FreeChunkMaps) {}

// Pending changes are not saved here. The QFile is a child of this object and closes itself when
// destroyed.
RXZip::~RXZip() = default;

bool RXZip::open(const QString& fileName, OpenMode mode)
{
    close();
    // close() returns at once when nothing is open, so the index and the stale list are cleared
    // here too.
    m_freeChunks->clear();
    m_staleManifests.clear();
    if (!QFile::exists(fileName))
        return false;
    m_file->setFileName(fileName);
    if (!m_file->open(mode == ReadWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly))
        return false;

    // Resets what the checks below may already have filled. The other members are assigned only
    // after the last check, so a failed open leaves isOpen() false.
    auto fail = [this]() {
        m_file->close();
        m_freeChunks->clear();
        m_staleManifests.clear();
        return false;
    };

    const qint64 size = m_file->size();
    // Offsets are 32-bit: nothing past that limit can be reached.
    if (size > kMaxArchiveSize)
        return fail();
    const QByteArray head = m_file->read(kFileHeaderSize);
    if (head.size() != kFileHeaderSize || qFromBigEndian<quint16>(head.constData()) != kMagic)
        return fail();
    const qint32 counter = qFromBigEndian<qint32>(head.constData() + 2);
    if (counter < 0)
        return fail();

    // Every chunk must lie whole inside the file and link inside it; the walk
    // advances by at least one header per step, so it ends.
    int maxType = kFirstStreamId;
    qint64 manifestPos = -1;
    int manifestLen = 0;
    QList<Region> stale;
    qint64 pos = kFileHeaderSize;
    // A chunk at 6 with 100 data bytes puts the next header at 116. The walk must land exactly on
    // the end of the file; a partial header there is refused.
    while (pos < size) {
        ChunkHeader h;
        if (pos + kChunkHeaderSize > size || !readChunkHeader(m_file, pos, &h))
            return fail();
        if (h.length < 0 || pos + kChunkHeaderSize + h.length > size)
            return fail();
        // Only a stream chunk's link is followed; a free chunk's may be stale.
        if (h.type >= kFirstStreamId && h.next != -1
            && (h.next < kFileHeaderSize || qint64(h.next) + kChunkHeaderSize > size))
            return fail();
        maxType = qMax(maxType, int(h.type));
        // The last manifest in the file wins. Earlier ones are remembered with their length so
        // that the next save() can free them.
        if (h.type == kManifestType) {
            if (manifestPos >= 0)
                stale.append({manifestPos, manifestLen});
            manifestPos = pos;
            manifestLen = h.length;
        } else if (h.type == kFreeType) {
            m_freeChunks->addFreeChunk(h.length, pos);
        }
        // The int sum cannot overflow: the check above keeps the chunk inside a file of at most
        // 2147483647 bytes.
        pos += kChunkHeaderSize + h.length;
    }
    if (manifestPos < 0)
        return fail();
    if (!m_file->seek(manifestPos + kChunkHeaderSize))
        return fail();
    const QByteArray data = m_file->read(manifestLen);
    if (data.size() != manifestLen)
        return fail();
    Ref<Ref<IArchiveFolder>> root = readArchiveManifest(data, m_file);
    if (root.isNull() || root->isNull())
        return fail();

    // New chunks go only past the end: the manifest there is still the live one.
    m_freeChunks->setTail(size);
    m_root = root;
    m_entryCount = counter;
    // The next id lies above both the chunk types and the ids in the manifest: 7 and 9 give 10. If
    // 65535 is in use, next is 65536, which would wrap to 0 in quint16, so the flag makes
    // addFile() refuse instead.
    const int next = qMax(maxType, largestStreamId(root->get())) + 1;
    m_streamIdsExhausted = next > 0xFFFF;
    m_nextStreamId = quint16(next);
    m_fileName = fileName;
    m_isOpen = true;
    m_writable = mode == ReadWrite;
    m_manifestPos = manifestPos;
    m_manifestLen = manifestLen;
    m_staleManifests = stale;
    return true;
}

bool RXZip::create(const QString& fileName, bool overwrite)
{
    close();
    if (QFile::exists(fileName)) {
        // An existing file is deleted rather than truncated. Whichever way this ends, the archive
        // that was open before is already closed.
        if (!overwrite || !QFile::remove(fileName))
            return false;
    }
    m_file->setFileName(fileName);
    if (!m_file->open(QIODevice::ReadWrite))
        return false;
    m_file->setPermissions(kOrdinaryPermissions);
    QByteArray head(kFileHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint16>(kMagic, head.data());
    // The counter starts at 1 with no files and save() adds additions minus deletions, so a new
    // archive saved with three files stores 4.
    qToBigEndian<qint32>(1, head.data() + 2);
    if (m_file->write(head) != head.size() || !m_file->flush()) {
        m_file->close();
        return false;
    }
    m_freeChunks->clear();
    m_staleManifests.clear();
    // The tree exists only in memory until the first save(). Before that the file is just its six
    // header bytes, and open() would refuse it for having no manifest.
    m_root = Ref<Ref<IArchiveFolder>>(new Ref<IArchiveFolder>(makeRootFolder()));
    m_entryCount = 1;
    m_nextStreamId = kFirstStreamId;
    m_streamIdsExhausted = false;
    m_freeChunks->setTail(kFileHeaderSize);
    m_manifestPos = -1;
    m_manifestLen = 0;
    m_isOpen = true;
    m_writable = true;
    m_fileName = fileName;
    return true;
}

// Drops pending additions and deletions without storing them. m_root is kept, so rootFolder(),
// files() and find() still answer from the last tree, while addFile(), extractAll() and save()
// refuse to work.
void RXZip::close()
{
    if (!m_isOpen)
        return;
    m_file->close();
    m_freeChunks->clear();
    m_pendingAdditions.clear();
    m_pendingDeletions.clear();
    m_staleManifests.clear();
    m_nextStreamId = kFirstStreamId;
    m_streamIdsExhausted = false;
    m_entryCount = 0;
    m_isOpen = false;
    m_writable = false;
    m_fileName.clear();
    m_manifestPos = -1;
    m_manifestLen = 0;
}

Ref<IArchiveFolder> RXZip::rootFolder() const
{
    return m_root.isNull() ? Ref<IArchiveFolder>() : *m_root;
}

Array<Ref<IArchiveFolder>> RXZip::folders() const
{
    const Ref<IArchiveFolder> root = rootFolder();
    return root.isNull() ? Array<Ref<IArchiveFolder>>(0) : root->subFolders();
}

Array<Ref<IArchiveFile>> RXZip::files() const
{
    const Ref<IArchiveFolder> root = rootFolder();
    return root.isNull() ? Array<Ref<IArchiveFile>>(0) : root->files();
}

Ref<IArchiveFile> RXZip::find(const QString& name) const
{
    const Ref<IArchiveFolder> root = rootFolder();
    return root.isNull() ? Ref<IArchiveFile>() : root->find(name);
}

Ref<IArchiveFolder> RXZip::getFolder(const QString& name, const Ref<IArchiveFolder>& parent)
{
    // A null parent means the root. The subfolder is created when missing, so a lookup can change
    // the tree and with it the next manifest.
    const Ref<IArchiveFolder> target = parent.isNull() ? rootFolder() : parent;
    auto* folder = dynamic_cast<ArchiveFolder*>(target.get());
    return folder ? folder->getOrCreateSubFolder(name) : Ref<IArchiveFolder>();
}

Ref<IArchiveFile> RXZip::addFile(const QString& sourcePath, const Ref<IArchiveFolder>& folder)
{
    if (!m_isOpen)
        return Ref<IArchiveFile>();
    // Ids 0 and 1 mean free space and manifest: a wrapped id would corrupt the file.
    if (m_streamIdsExhausted || m_nextStreamId < kFirstStreamId)
        return Ref<IArchiveFile>();
    const Ref<IArchiveFolder> target = folder.isNull() ? rootFolder() : folder;
    auto* f = dynamic_cast<ArchiveFolder*>(target.get());
    if (!f)
        return Ref<IArchiveFile>();
    // No chunk is written here; the content is stored by save(). A null entry uses up no id.
    Ref<IArchiveFile> entry = ArchiveFile::create(f, sourcePath, m_nextStreamId);
    if (entry.isNull())
        return entry;
    // 65535 is still handed out. Incrementing after it would wrap to 0, the type of free space, so
    // the flag is set instead.
    if (m_nextStreamId == 0xFFFF)
        m_streamIdsExhausted = true;
    else
        ++m_nextStreamId;
    m_pendingAdditions.insert(entry->path(), entry);
    return entry;
}

// Changes only the tree and the pending tables; the chunks on disk stay until save() has put a new
// manifest in place. Entries that are not in their folder's list are ignored.
void RXZip::removeFile(const Ref<IArchiveFile>& file)
{
    auto* entry = dynamic_cast<ArchiveFile*>(file.get());
    if (!entry)
        return;
    auto* folder = dynamic_cast<ArchiveFolder*>(entry->parent().get());
    if (!folder || !inTree(folder, rootFolder().get()))
        return;
    QList<Ref<IArchiveFile>>& list = folder->fileList();
    int index = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).get() == entry) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    // Read before the parent is cleared below, because it must match the key under which addFile()
    // queued the entry.
    const QString path = entry->path();
    // Holds the entry while the raw pointer is still used after leaving the list.
    const Ref<IArchiveFile> keep = list.takeAt(index);
    auto pending = m_pendingAdditions.find(path);
    // The path alone is not enough: a queued entry under the same path may be another object,
    // which must stay queued.
    if (pending != m_pendingAdditions.end() && pending.value().get() == entry)
        m_pendingAdditions.erase(pending); // never stored
    else
        m_pendingDeletions.insert(path, keep);
    // The entry no longer belongs to the folder; do not leave it pointing there.
    entry->setParent(Ref<IArchiveFolder>());
}

void RXZip::removeFolder(const Ref<IArchiveFolder>& folder)
{
    auto* f = dynamic_cast<ArchiveFolder*>(folder.get());
    if (!f)
        return;
    // A folder without a parent, such as one already removed, is left alone.
    auto* parent = dynamic_cast<ArchiveFolder*>(f->parent().get());
    if (!parent || !inTree(parent, rootFolder().get()))
        return;
    QList<Ref<IArchiveFolder>>& list = parent->subFolderList();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).get() == f) {
            // Keeps the folder alive for the call through f, since the list may have held the last
            // handle.
            const Ref<IArchiveFolder> keep = list.takeAt(i);
            f->setParent(Ref<IArchiveFolder>());
            return;
        }
    }
}

bool RXZip::extractAll(const QString& dir, QPointer<OperationProgress> progress)
{
    if (!m_isOpen)
        return false;
    // A cancel that came before the start counts as success with nothing extracted.
    if (progress::cancelled(progress))
        return true;
    // Entries go into dir, never beside it.
    QString d = dir;
    // Without the separator, "out" and "a.txt" would join to "outa.txt" beside the folder.
    if (!d.endsWith(QLatin1Char('/')) && !d.endsWith(QLatin1Char('\\')))
        d += QLatin1Char('/');
    CreatedPaths created;
    auto fail = [&created]() {
        created.removeAll();
        return false;
    };
    created.noteFolder(d);
    const QString base = canonicalTargetDir(d);
    if (base.isEmpty())
        return fail();
    QList<ExtractTarget> plan;
    const Array<Ref<IArchiveFile>> rootFiles = files();
    for (int i = 0; i < rootFiles.size(); ++i) {
        const QString name = rootFiles[i]->name();
        // One refused name fails the whole extraction instead of being skipped. Names and targets
        // are checked for the full tree before extractTargets() writes the first file.
        if (!isSafeEntryName(name) || !fileTargetAllowed(d + name, base))
            return fail();
        plan.append({rootFiles[i], d + name});
    }
    const Array<Ref<IArchiveFolder>> subs = folders();
    for (int i = 0; i < subs.size(); ++i) {
        auto* folder = dynamic_cast<ArchiveFolder*>(subs[i].get());
        if (!folder || !isSafeEntryName(folder->name()) || !folder->planInto(d + folder->name(), base, &plan, &created))
            return fail();
    }
    created.noteFiles(plan);
    if (!extractTargets(plan, progress))
        return fail();
    return true;
}

// Follows the next links from a file's first chunk and returns the regions found so far when a
// link ends or a header does not match. The closing link of -1 lies below the file header size and
// ends the loop, as does a first chunk of -1, which gives an empty list. The seen set stops a
// chain that loops back on itself.
QList<RXZip::Region> RXZip::chainOf(quint16 streamId, qint64 firstChunk) const
{
    QList<Region> chain;
    QSet<qint64> seen;
    const qint64 size = m_file->size();
    qint64 c = firstChunk;
    while (c >= kFileHeaderSize && c + kChunkHeaderSize <= size && !seen.contains(c)) {
        ChunkHeader h;
        if (!readChunkHeader(m_file, c, &h) || h.type != streamId || h.length < 0
            || c + kChunkHeaderSize + h.length > size)
            break; // not this file's chunk: free nothing that may belong to another
        seen.insert(c);
        chain.append({c, h.length});
        c = h.next;
    }
    return chain;
}

void RXZip::freeRegion(qint64 offset, int length)
{
    FreeChunkMaps& maps = *m_freeChunks;
    // Space that is already free (a chain listed twice by a damaged manifest) stays as it is.
    auto at = maps.byPos.upperBound(offset);
    // One step back from upperBound() is the free chunk starting at or before offset. A free chunk
    // at 6 with length 100 covers everything below 116, so 50 is already free and 116 is not. The
    // tail's huge length makes whatever lies at or past it count as free.
    if (at != maps.byPos.begin()) {
        --at;
        if (offset < at.key() + kChunkHeaderSize + qint64(at.value()))
            return;
    }
    if (!writeUInt16At(m_file, offset, kFreeType))
        return;
    // The old link may point past a later cut of the file.
    writeInt32At(m_file, offset + 6, -1);
    // Merges with free neighbours on both sides, whose headers become plain data. Freeing a chunk
    // at 116 of length 50, with free chunks at 6 of length 100 and at 176 of length 20, gives
    // start 6 and total 50 + 30 + 110 = 190.
    qint64 start = offset;
    qint64 total = length;
    const qint64 after = offset + kChunkHeaderSize + length;
    auto next = maps.byPos.constFind(after);
    // The tail has no header on disk, so it is never merged into a chunk.
    if (next != maps.byPos.constEnd() && next.value() != kTailLength) {
        total += kChunkHeaderSize + next.value();
        maps.removeFreeChunk(after);
    }
    auto prev = maps.byPos.lowerBound(offset);
    if (prev != maps.byPos.begin()) {
        --prev;
        if (prev.value() != kTailLength && prev.key() + kChunkHeaderSize + prev.value() == offset) {
            start = prev.key();
            total += kChunkHeaderSize + prev.value();
            maps.removeFreeChunk(start);
        }
    }
    // On disk only the length in the first header has to change, as that header already has the
    // free type.
    if (start != offset || total != length) {
        if (!writeInt32At(m_file, start + 2, qint32(total)))
            return;
    }
    maps.addFreeChunk(int(total), start);
}

void RXZip::rollback(const FreeChunkMaps& before, qint64 oldEnd)
{
    // Free chunks that this save wrote into get their old headers back; what went
    // past the old end is cut off. The old manifest was never touched.
    for (auto it = before.byPos.constBegin(); it != before.byPos.constEnd(); ++it) {
        if (it.value() == kTailLength)
            continue;
        // -2 cannot equal a recorded length, so it marks a chunk no longer listed. If 30 bytes
        // went into a free chunk at 6 of length 100, the index now has 46 with length 60 instead;
        // rewriting the header at 6 with length 100 covers both parts again.
        if (m_freeChunks->byPos.value(it.key(), -2) != it.value())
            writeAt(m_file, it.key(), encodeChunkHeader(kFreeType, it.value(), -1));
    }
    *m_freeChunks = before;
    m_file->flush();
    // Removes chunks appended by this save, including a new manifest, so the old manifest is the
    // last one again.
    m_file->resize(oldEnd);
}

void RXZip::moveManifestBack(const QByteArray& manifest)
{
    // A free run right before the manifest (a removed file, the old manifest) can take
    // a copy of it; the file is then cut after the copy. Every step leaves a valid file.
    FreeChunkMaps& maps = *m_freeChunks;
    auto prev = maps.byPos.lowerBound(m_manifestPos);
    if (prev == maps.byPos.begin())
        return;
    --prev;
    const qint64 p = prev.key();
    const int room = prev.value();
    const int len = manifest.size();
    // The run must end exactly where the manifest begins, otherwise the cut would also remove the
    // chunks between them.
    if (room == kTailLength || p + kChunkHeaderSize + room != m_manifestPos)
        return;
    // This also catches a run that is too small, since the difference is then negative. For a
    // manifest of 250 bytes a run of 300 leaves a gap of 50, written as a free chunk of length 40;
    // a run of 255 is refused.
    if (room != len && room - len < kChunkHeaderSize)
        return;
    const qint64 end = p + kChunkHeaderSize + len;
    const int gap = room - len;
    // The data goes in while the header at p still says free, so a walk through the file skips the
    // unfinished copy.
    if (!writeAt(m_file, p + kChunkHeaderSize, manifest))
        return;
    // Once the header at p carries the shorter length, a walk lands at end, so the gap needs its
    // own header until the file is cut.
    if (gap > 0 && !writeAt(m_file, end, encodeChunkHeader(kFreeType, gap - kChunkHeaderSize, -1)))
        return;
    if (!m_file->flush() || !writeAt(m_file, p, encodeChunkHeader(kManifestType, len, -1)) || !m_file->flush()) {
        // Put the free chunk back as the index has it; the manifest stays where it is.
        writeAt(m_file, p, encodeChunkHeader(kFreeType, room, -1));
        m_file->flush();
        return;
    }
    maps.removeFreeChunk(p);
    // Before the cut the original is still the last manifest and stays in force. If the cut fails,
    // the copy is an earlier manifest, so it is listed as stale for the next save() to free.
    if (!m_file->resize(end)) {
        m_staleManifests.append({p, len});
        if (gap > 0)
            maps.addFreeChunk(gap - kChunkHeaderSize, end);
        return;
    }
    maps.setTail(end);
    m_manifestPos = p;
    m_manifestLen = len;
}

QString RXZip::manifestLimitMessage(int bytes)
{
    return QStringLiteral(
               "the archive's manifest takes %1 bytes, over its limit of %2 bytes; store fewer files or shorter names")
        .arg(bytes)
        .arg(BinDataStream::maxStringBytes);
}

// Counts non-empty additions; those of size 0 get no allowance in the early size check of save().
int RXZip::pendingStoredCount() const
{
    int n = 0;
    for (const Ref<IArchiveFile>& entry : m_pendingAdditions)
        n += entry->size() > 0 ? 1 : 0;
    return n;
}

bool RXZip::save(QPointer<OperationProgress> progress)
{
    m_error.clear();
    if (!isWritable() || m_root.isNull())
        return false;
    // The manifest is one data-stream string: a tree whose manifest cannot fit is
    // refused before any chunk is written. Files not yet stored are counted with a
    // one-digit first chunk, the least their offset can take.
    {
        // This is a lower bound, taking one byte off per non-empty addition. Passing it is not
        // final: the real size is checked again after the files are stored and their offsets
        // known.
        const int least = archiveManifestBytes(*m_root) - int(pendingStoredCount());
        if (least > BinDataStream::maxStringBytes) {
            m_error = manifestLimitMessage(least);
            return false;
        }
    }
    progress::update(progress, 0, QString());
    progress::caption(progress, kSaveCaption);
    const int D = m_pendingDeletions.size();
    const int A = m_pendingAdditions.size();

    // The space of removed files is still referenced by the manifest on disk: note
    // it now, free it once the new manifest is in place.
    QList<Region> toFree;
    if (D > 0) {
        progress::update(progress, 0, kDeleting);
        // The chains are only read here. Their chunks are not yet in the free index, so the
        // additions stored below cannot overwrite them.
        for (const Ref<IArchiveFile>& entry : byStreamId(m_pendingDeletions)) {
            auto* f = static_cast<ArchiveFile*>(entry.get());
            toFree += chainOf(f->streamID(), f->firstChunk());
        }
    }

    // A copy of the maps themselves, not of the handle, because the writer changes the shared
    // index as it goes.
    const FreeChunkMaps before = *m_freeChunks;
    const qint64 oldEnd = m_file->size();
    ChunkWriter writer(m_file, m_freeChunks);

    if (A > 0) {
        progress::update(progress, 0, kAdding);
        int i = 0;
        for (const Ref<IArchiveFile>& entry : byStreamId(m_pendingAdditions)) {
            auto* f = static_cast<ArchiveFile*>(entry.get());
            // On this and the later failures before the new manifest is in place, both pending
            // tables keep their entries.
            if (!f->store(writer)) {
                rollback(before, oldEnd);
                return false;
            }
            ++i;
            // Polled after each stored file, so a cancel during the last one still undoes the
            // save. Once the manifest is being written, cancelling has no effect.
            if (progress::cancelled(progress)) {
                rollback(before, oldEnd);
                return false;
            }
            // The first of three files reports 33; the 64-bit product cannot overflow for large
            // counts.
            progress::update(progress, qint32(qint64(i) * 100 / A), kAdding);
        }
    }

    const int manifestBytes = archiveManifestBytes(*m_root);
    if (manifestBytes > BinDataStream::maxStringBytes) {
        m_error = manifestLimitMessage(manifestBytes);
        rollback(before, oldEnd);
        return false;
    }
    const QByteArray manifest = buildArchiveManifest(*m_root);
    // writeChunk() puts the manifest at the tail, which makes it the last one and so the one
    // open() picks.
    const qint64 manifestPos = manifest.isEmpty() ? -1 : writeChunk(writer, kManifestType, manifest);
    if (manifestPos < 0 || !m_file->flush()) {
        rollback(before, oldEnd);
        return false;
    }

    // The new manifest rules from here on.
    m_entryCount += A - D;
    writeInt32At(m_file, 2, m_entryCount);
    // Kept aside because the members take the new position next, while the old chunk still has to
    // be freed.
    const qint64 oldManifest = m_manifestPos;
    const int oldManifestLen = m_manifestLen;
    m_manifestPos = manifestPos;
    m_manifestLen = manifest.size();
    m_pendingAdditions.clear();
    m_pendingDeletions.clear();

    // On the first save of a new archive the position is -1 and there is no old manifest to free.
    if (oldManifest >= 0)
        freeRegion(oldManifest, oldManifestLen);
    for (const Region& r : qAsConst(m_staleManifests))
        freeRegion(r.offset, r.length);
    m_staleManifests.clear();
    for (const Region& r : qAsConst(toFree))
        freeRegion(r.offset, r.length);
    // Runs after the freeing, which creates the gap it needs. With an old manifest at 1000 and a
    // new one at 1210, both 200 bytes long, the copy goes back to 1000 and the file ends at 1210
    // again.
    moveManifestBack(manifest);
    m_file->flush();
    progress::update(progress, 100, QString());
    return true;
}
