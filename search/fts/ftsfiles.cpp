/*
 * Turns index file images into checked in-memory tables, so that look-ups can index them without
 * further bounds tests. The loaders compare the sizes and counts in a header with the file length
 * first, then validate the contents, and report a failure as false plus a reason. List files take
 * one of two ways, a mapping on little-endian processors or integers converted in memory on
 * others, and both end in the same check, which alone publishes the pointer that look-ups use. The
 * pair index refers to trie nodes, so its loader needs the node count of the trie it belongs to.
 */
#include "search/fts/ftsfiles.h"

#include <QFile>
#include <QtGlobal>
#include <QtEndian>
#include <cstring>

namespace fts {

// Does no bounds check: callers compare the offset with the image size first. The conversion reads
// bytes, so the offset need not be aligned.
static inline qint32 intAt(const QByteArray& image, qint64 byteOffset)
{
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(image.constData()) + byteOffset);
}

bool readWholeFile(const QString& path, QByteArray* out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QString("cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    *out = f.readAll();
    // A read error part way leaves fewer bytes than the file's size, so the lengths are compared
    // rather than trusting readAll; `out` then holds the partial data.
    if (out->size() != f.size()) {
        *error = QString("short read of %1").arg(path);
        return false;
    }
    return true;
}

bool readIntsFile(const QString& path, std::vector<qint32>* ints, qint64* bytes, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QString("cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    const qint64 size = f.size();
    ints->clear();
    ints->resize(size_t(size / 4));
    char* to = reinterpret_cast<char*>(ints->data());
    qint64 done = 0;
    while (done < size) {
        // The trailing partial integer is read into a scratch word.
        char tail[4];
        const qint64 whole = qint64(ints->size()) * 4;
        // A file of 10 bytes gives two integers: 8 bytes go into the vector and the last 2 into
        // the scratch word, so that `done` can still reach `size` and the file is not taken for a
        // short read.
        const qint64 n = done < whole ? f.read(to + done, whole - done) : f.read(tail, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != size) {
        *error = QString("short read of %1").arg(path);
        return false;
    }
    // Converts in place, source and destination being the same array.
    qFromLittleEndian<qint32>(ints->data(), qsizetype(ints->size()), ints->data());
    *bytes = size;
    return true;
}

std::vector<qint32> parseRecordIds(const QByteArray& image)
{
    std::vector<qint32> ids(size_t(image.size() / 4));
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = intAt(image, qint64(i) * 4);
    return ids;
}

bool ListFile::map(const QString& path, qint64 valueLimit, QString* error)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // The old state goes first, so after a failure the object holds no lists and listCount() is 0.
    file.reset();
    std::vector<qint32>().swap(owned);
    ints = nullptr;
    count = 0;
    const std::shared_ptr<const MappedFile> mapped = MappedFile::mapWhole(path);
    if (!mapped) {
        *error = QString("cannot open %1").arg(path);
        return false;
    }
    if (!check(reinterpret_cast<const qint32*>(mapped->data()), mapped->mappedLength(), valueLimit, error,
               mapped.get()))
        return false;
    // `ints` points into the mapping, so the mapping must be kept for as long as the lists are
    // used.
    file = mapped;
    return true;
#else
    // The lists are read as this processor's integers.
    std::vector<qint32> fileInts;
    qint64 size = 0;
    return readIntsFile(path, &fileInts, &size, error) && load(std::move(fileInts), size, valueLimit, error);
#endif
}

bool ListFile::load(std::vector<qint32>&& fileInts, qint64 size, qint64 valueLimit, QString* error)
{
    file.reset();
    owned.swap(fileInts);
    ints = nullptr;
    count = 0;
    // `size` may exceed the vector by up to 3 trailing bytes; the check rounds down to whole
    // integers and never reads them. An empty file is refused before its data pointer is used.
    if (!check(owned.data(), size, valueLimit, error, nullptr)) {
        std::vector<qint32>().swap(owned);
        return false;
    }
    return true;
}

// Sets `ints`, `bias` and `count` only once everything has passed, so callers must have cleared
// them beforehand.
bool ListFile::check(const qint32* at, qint64 size, qint64 valueLimit, QString* error, const MappedFile* pages)
{
    if (size < 4) {
        *error = "list file has no header";
        return false;
    }
    const qint32 h = at[0];
    if (h < 4 || h % 4 != 0 || h > size) {
        *error = QString("header size %1 out of range (file %2 bytes)").arg(h).arg(size);
        return false;
    }
    // The header holds one offset more than there are lists, the last marking the end of the final
    // list; a header of 4 bytes means no lists.
    const int lists = h / 4 - 1;
    const qint64 dataInts = (size - h) / 4;
    qint64 previous = 0;
    for (int i = 0; i <= lists; ++i) {
        // Offsets count integers but are raised by the header size in bytes. With a header of 12,
        // 14, 17, list 0 has 2 entries and list 1 has 3, at relative positions 0 and 2.
        const qint64 rel = qint64(at[i]) - h;
        if (rel < previous || rel > dataInts || (i == 0 && rel != 0)) {
            *error = QString("list offset %1 (entry %2) out of range").arg(at[i]).arg(i);
            return false;
        }
        previous = rel;
    }
    // A few megabytes at a time, each given back once checked.
    const qint64 piece = 1 << 20;
    // Only entries that some list covers are checked; integers after the last list's end are left
    // alone.
    const qint64 from = h / 4, to = h / 4 + previous;
    for (qint64 k = from; k < to; ++k) {
        if (at[k] < 0 || at[k] >= valueLimit) {
            *error = QString("entry %1 at byte %2 is out of range 0..%3").arg(at[k]).arg(k * 4).arg(valueLimit - 1);
            if (pages)
                pages->release(0, size);
            return false;
        }
        if (pages && (k + 1) % piece == 0)
            pages->release((k + 1 - piece) * 4, piece * 4);
    }
    if (pages)
        pages->release(0, size);
    ints = at;
    // For the header 12, 14, 17 this is 3 - 12 = -9, so list 1 starts at integer -9 + 14 = 5, just
    // after the 3 header integers and the 2 entries of list 0.
    bias = h / 4 - qint64(h);
    count = lists;
    return true;
}

bool WordTrie::load(const QByteArray& image, QString* error)
{
    const qint64 size = image.size();
    if (size < HeaderSize) {
        *error = "word trie has no header";
        return false;
    }
    const qint32 nodes = intAt(image, 0);
    const qint32 base = intAt(image, 4);
    const qint32 words = intAt(image, 12);
    if (nodes < 1 || words < 0) {
        *error = QString("node count %1 or word count %2 out of range").arg(nodes).arg(words);
        return false;
    }
    const qint64 nodeStart = HeaderSize + 4 * qint64(words);
    // Computed in 64 bits and tested before any resize, so a damaged count can neither wrap round
    // nor cause an allocation the file does not back.
    if (nodeStart + qint64(NodeSize) * nodes > size) {
        *error =
            QString("word trie of %1 bytes is too short for %2 words and %3 nodes").arg(size).arg(words).arg(nodes);
        return false;
    }
    // Fields are filled from here on while checks still follow, so a trie whose load returned
    // false must not be used.
    nodeCount = nodes;
    charBase = base;
    wordCount = words;
    wordNodes.resize(size_t(words));
    for (qint32 w = 0; w < words; ++w) {
        qint32 n = intAt(image, HeaderSize + 4 * qint64(w));
        if (n < 0 || n >= nodes) {
            *error = QString("word %1 ends at node %2, outside 0..%3").arg(w).arg(n).arg(nodes - 1);
            return false;
        }
        wordNodes[size_t(w)] = n;
    }
    parent.resize(size_t(nodes));
    firstWord.resize(size_t(nodes));
    subtreeWords.resize(size_t(nodes));
    character.resize(size_t(nodes));
    const uchar* p = reinterpret_cast<const uchar*>(image.constData()) + nodeStart;
    for (qint32 k = 0; k < nodes; ++k, p += NodeSize) {
        qint32 par = qFromLittleEndian<qint32>(p);
        qint32 first = qFromLittleEndian<qint32>(p + 8);
        qint32 count = qFromLittleEndian<qint32>(p + 12);
        qint32 ch = base + p[18];
        // The root is its own parent, so a climb along the parent links has to stop at node 0.
        if (k == 0) { // the root carries no character or words of its own
            parent[0] = 0;
            firstWord[0] = 0;
            subtreeWords[0] = words;
            character[0] = 0;
            continue;
        }
        if (par < 0 || par >= nodes || par == k) {
            *error = QString("node %1 has parent %2, outside 0..%3").arg(k).arg(par).arg(nodes - 1);
            return false;
        }
        // The sum is widened because two large 32-bit values could overflow and pass the test.
        if (first < 0 || count < 0 || qint64(first) + count > words) {
            *error = QString("node %1 covers words %2 +%3, outside 0..%4").arg(k).arg(first).arg(count).arg(words - 1);
            return false;
        }
        if (ch < 0 || ch > 255) {
            *error = QString("node %1 has character %2 out of range").arg(k).arg(ch);
            return false;
        }
        parent[size_t(k)] = par;
        firstWord[size_t(k)] = first;
        subtreeWords[size_t(k)] = count;
        character[size_t(k)] = quint8(ch);
    }
    // Depths by walking each node up to a node of known depth; a walk longer
    // than the node count is a parent cycle.
    depth.assign(size_t(nodes), 0);
    std::vector<quint8> state(size_t(nodes), 0); // 0 unknown, 1 on the current walk, 2 known
    state[0] = 2;
    std::vector<qint32> path;
    for (qint32 k = 1; k < nodes; ++k) {
        path.clear();
        qint32 x = k;
        // A parent may have a higher index than its child. If node 2 has parent 4 and node 4 has
        // parent 0, the walk from 2 collects 2 and 4, then the loop below gives 4 depth 1 and 2
        // depth 2. Known nodes end a walk at once, so each node is collected only once.
        while (state[size_t(x)] == 0) {
            state[size_t(x)] = 1;
            path.push_back(x);
            x = parent[size_t(x)];
        }
        // Finished walks leave their nodes at state 2, so meeting state 1 means this very walk has
        // come back to itself.
        if (state[size_t(x)] == 1) {
            *error = QString("parent links of node %1 form a cycle").arg(x);
            return false;
        }
        int d = x == 0 ? 0 : depth[size_t(x)];
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            ++d;
            if (d > MaxWordLength) {
                *error = QString("node %1 lies deeper than %2 characters").arg(*it).arg(MaxWordLength);
                return false;
            }
            depth[size_t(*it)] = quint16(d);
            state[size_t(*it)] = 2;
        }
    }
    return true;
}

bool PairIndex::load(const QByteArray& image, qint32 nodeCount, QString* error)
{
    const qint64 size = image.size();
    if (size < OffsetsOffset + 4) {
        *error = "pair index has no header";
        return false;
    }
    const qint32 n = intAt(image, 0);
    const qint32 b = intAt(image, 4);
    if (n < 0 || n > 256 || b < 0 || b + n > 256) {
        *error = QString("alphabet of %1 letters from %2 out of range").arg(n).arg(b);
        return false;
    }
    // One row per letter, with a column for each possible preceding letter and a last one for
    // nodes under the root. With 2 letters that makes 6 starts, and the second letter after the
    // first is entry 0 + 1 * 3 = 3.
    const qint64 entries = qint64(n) * (n + 1);
    const qint64 countAt = OffsetsOffset + 4 * entries;
    if (countAt + 4 > size) {
        *error = QString("pair index of %1 bytes is too short for %2 letters").arg(size).arg(n);
        return false;
    }
    const qint32 m = intAt(image, countAt);
    if (m < 0 || countAt + 4 + 4 * qint64(m) > size) {
        *error = QString("pair node count %1 out of range").arg(m);
        return false;
    }
    alphabetSize = n;
    baseCode = b;
    std::memcpy(ignorable, image.constData() + IgnorableOffset, 256);
    pairOffsets.resize(size_t(entries) + 1);
    qint32 previous = 0;
    // Runs one past the starts, because the node count stored right behind them serves as the end
    // of the last range. Offsets that never decrease keep every range's length from being
    // negative, and an empty range is valid.
    for (qint64 e = 0; e <= entries; ++e) {
        qint32 o = intAt(image, OffsetsOffset + 4 * e); // the last one is m itself
        if (o < previous || o > m) {
            *error = QString("pair offset %1 (entry %2) out of range").arg(o).arg(e);
            return false;
        }
        previous = o;
        pairOffsets[size_t(e)] = o;
    }
    pairNodes.resize(size_t(m));
    for (qint32 i = 0; i < m; ++i) {
        qint32 node = intAt(image, countAt + 4 + 4 * qint64(i));
        // Pair nodes are used as indexes into the trie's per-node arrays, hence the bound by its
        // node count.
        if (node < 0 || node >= nodeCount) {
            *error = QString("pair node %1 outside 0..%2").arg(node).arg(nodeCount - 1);
            return false;
        }
        pairNodes[size_t(i)] = node;
    }
    return true;
}

} // namespace fts
