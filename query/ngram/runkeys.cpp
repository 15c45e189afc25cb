/*
 * Maps pairs of ints to run ids, and holds a list of text numbers and a count for a run, either in
 * memory or read straight from a mapped file. The three read methods share one path: the records
 * pass through the stream, the first bytes are compared with the mapping at the device's position,
 * and the data then stays in the file's pages or falls back to arrays in memory. Later additions
 * go to in-memory parts beside what was read. RunCounts may borrow its counts from a PostingLists,
 * so it must take its own copy before that object gains runs or leaves the mapping.
 */
#include "query/ngram/runkeys.h"

#include <QtEndian>

#include <cstring>

#include <algorithm>
#include <limits>
#include <numeric>

namespace zvn {

namespace {

// Takes a byte pointer because a record can begin at any offset in the file, so p need not be
// aligned for an int.
inline qint32 bigEndianAt(const uchar* p)
{
    return qFromBigEndian<qint32>(p);
}

} // namespace

// Records in the file run from the largest key down, so ascending place i is counted from the end:
// with 5 records, place 0 is record 4, at byte 48.
quint64 RunKeys::sortedKey(size_t i) const
{
    if (!mapped)
        return sortedKeys[i];
    const uchar* r = mapped + size_t(mappedCount - 1 - i) * 12;
    return pack(bigEndianAt(r), bigEndianAt(r + 4));
}

int RunKeys::sortedId(size_t i) const
{
    if (!mapped)
        return sortedIds[i];
    // Checked as it was read; checked again, as the pages are read anew.
    const qint32 id = bigEndianAt(mapped + size_t(mappedCount - 1 - i) * 12 + 8);
    // An id out of range becomes -1, which value() and findOrAdd() take as not found before they
    // turn to the pending keys.
    return id >= 0 && id < mappedRuns ? id : -1;
}

// Gives the first ascending place whose key is not below `key`, or sortedCount() when there is
// none.
size_t RunKeys::sortedLowerBound(quint64 key) const
{
    if (!mapped)
        return size_t(std::lower_bound(sortedKeys.begin(), sortedKeys.end(), key) - sortedKeys.begin());
    // The answer lies after the last sampled key below `key` and at or
    // before the first one not below it.
    const size_t j = size_t(std::lower_bound(sample.begin(), sample.end(), key) - sample.begin());
    // With j = 2 the key lies above sample[1] (place 64) and at or below sample[2] (place 128), so
    // places 65 to 127 are searched and 128 is the answer if all of them are smaller. With j = 0
    // the window is empty and the answer is 0.
    size_t from = j == 0 ? 0 : (j - 1) * sampleStep + 1;
    // Past the last sample there is no upper sampled key, so the end of the records bounds the
    // window: 100 records and j = 2 give places 65 to 99.
    const size_t to = std::min<size_t>(j * sampleStep, mappedCount);
    size_t n = to > from ? to - from : 0;
    while (n > 0) {
        const size_t half = n / 2;
        if (sortedKey(from + half) < key) {
            from += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    return from;
}

// Swapping with empty vectors gives the memory back, where a plain clear() would keep the
// capacity. Table, mask and shift are reset together, as slotOf() depends on all three agreeing.
void RunKeys::clear()
{
    mapFile.reset();
    mapped = nullptr;
    mappedCount = 0;
    mappedRuns = 0;
    std::vector<quint64>().swap(sample);
    std::vector<quint64>().swap(sortedKeys);
    std::vector<qint32>().swap(sortedIds);
    std::vector<quint64>().swap(pendingKeys);
    std::vector<qint32>().swap(pendingIds);
    std::vector<qint32>().swap(table);
    mask = 0;
    shift = 64;
}

// The lower bound may be one past the end or a larger key, so both are ruled out before the id is
// read.
int RunKeys::sortedFind(quint64 key) const
{
    const size_t i = sortedLowerBound(key);
    return i < sortedCount() && sortedKey(i) == key ? sortedId(i) : -1;
}

int RunKeys::pendingFind(quint64 key) const
{
    // With no table shift is still 64, and shifting a 64-bit key by 64 is undefined, so slotOf()
    // must not be reached.
    if (table.empty())
        return -1;
    // Linear probing, wrapped by the mask. The loop ends because findOrAdd() keeps at least half
    // the slots empty, and an empty slot proves the key absent as nothing is ever removed singly.
    for (quint32 at = slotOf(key);; at = (at + 1) & mask) {
        const qint32 s = table[at];
        if (s < 0)
            return -1;
        if (pendingKeys[size_t(s)] == key)
            return pendingIds[size_t(s)];
    }
}

int RunKeys::value(int a, int b, int fallback) const
{
    const quint64 key = pack(a, b);
    int id = sortedFind(key);
    if (id < 0)
        id = pendingFind(key);
    return id < 0 ? fallback : id;
}

// Doubles the table and places the pending keys afresh, since a key's slot depends on the size.
// pendingKeys and pendingIds stay as they are; the table holds indexes into them.
void RunKeys::pendingGrow()
{
    const size_t size = std::max<size_t>(1024, table.size() * 2);
    table.assign(size, -1);
    mask = quint32(size - 1);
    // The size is a power of two, so size - 1 works as a mask, and shift leaves the top bits of
    // the hash product: 1024 slots give mask 1023 and shift 54, that is 10 bits.
    shift = 64;
    for (size_t s = size; s > 1; s >>= 1)
        --shift;
    for (size_t i = 0; i < pendingKeys.size(); ++i) {
        quint32 at = slotOf(pendingKeys[i]);
        // The pending keys are distinct, so a free slot is looked for without comparing keys.
        while (table[at] >= 0)
            at = (at + 1) & mask;
        table[at] = qint32(i);
    }
}

// Does not check `next`; the caller must pass an id not yet in use, normally the number of runs so
// far.
int RunKeys::findOrAdd(int a, int b, int next)
{
    const quint64 key = pack(a, b);
    const int known = sortedFind(key);
    if (known >= 0)
        return known;
    // Grown before the slot is computed, as growing moves the slots. With 1024 slots the 512th key
    // still fits (2 * 512 = 1024), while 512 keys held and one more to come make 1026 and double
    // the table.
    if (2 * (pendingKeys.size() + 1) > table.size())
        pendingGrow();
    for (quint32 at = slotOf(key);; at = (at + 1) & mask) {
        const qint32 s = table[at];
        if (s < 0) {
            table[at] = qint32(pendingKeys.size());
            pendingKeys.push_back(key);
            pendingIds.push_back(next);
            return next;
        }
        if (pendingKeys[size_t(s)] == key)
            return pendingIds[size_t(s)];
    }
}

QList<int> RunKeys::successors(int a, int max) const
{
    QList<int> out;
    if (max <= 0)
        return out;
    // The smallest possible second half, so the lower bound lands on the first key of a; its keys
    // lie side by side because a fills the upper 32 bits.
    const quint64 from = pack(a, std::numeric_limits<int>::min());
    const size_t n = sortedCount();
    for (size_t i = sortedLowerBound(from); i < n && out.size() < max; ++i) {
        const quint64 k = sortedKey(i);
        if (firstOf(k) != a)
            break;
        out.append(secondOf(k));
    }
    if (pendingKeys.empty())
        return out;
    // Pending keys are unsorted, so all of them are scanned. The sorted part may stop at max,
    // since later ones could not be among the smallest max: 2, 5, 9 with a pending 4 and max 3
    // give 2, 4, 5.
    std::vector<int> all(out.cbegin(), out.cend());
    for (quint64 k : pendingKeys)
        if (firstOf(k) == a)
            all.push_back(secondOf(k));
    std::sort(all.begin(), all.end());
    if (all.size() > size_t(max))
        all.resize(size_t(max));
    return QList<int>(all.cbegin(), all.cend());
}

std::vector<RunKeys::Entry> RunKeys::ordered() const
{
    std::vector<Entry> out;
    out.reserve(size_t(size()));
    // Indexes are sorted instead of the keys, so a key still finds its id and the table's indexes
    // stay valid.
    std::vector<size_t> pending(pendingKeys.size());
    std::iota(pending.begin(), pending.end(), size_t(0));
    std::sort(pending.begin(), pending.end(), [this](size_t x, size_t y) { return pendingKeys[x] < pendingKeys[y]; });
    size_t i = 0, j = 0;
    const size_t n = sortedCount();
    while (i < n || j < pending.size()) {
        // The test for exhausted pending keys comes first, so pending[j] is not read past the end.
        // After that the smaller key of the two sides goes out.
        if (j == pending.size() || (i < n && sortedKey(i) < pendingKeys[pending[j]])) {
            const quint64 k = sortedKey(i);
            out.push_back({firstOf(k), secondOf(k), sortedId(i)});
            ++i;
        } else {
            const quint64 k = pendingKeys[pending[j]];
            out.push_back({firstOf(k), secondOf(k), pendingIds[pending[j]]});
            ++j;
        }
    }
    return out;
}

// Replaces whatever was held. Checks apply to the bytes from the stream, whether or not the
// records then stay in the mapping; on a refusal the object is left empty.
bool RunKeys::read(QDataStream& in, quint32 count, int runCount, const std::shared_ptr<const MappedFile>& inPlace)
{
    clear();
    constexpr quint32 block = 1 << 14;
    std::vector<qint32> raw(size_t(3) * std::min(count, block));
    // In place where the stream is seen to read the mapped file here: the
    // records stream past for the file's sum and are checked, and stay in the
    // file's pages when they come in the order written (strictly largest first).
    const qint64 at = inPlace && in.device() ? in.device()->pos() : -1;
    // The limit of 2^31 - 1 bytes keeps the length within an int for the QByteArray built below
    // when the order turns out wrong.
    bool placed = count > 0 && at >= 0 && qint64(count) * 12 <= std::numeric_limits<int>::max()
                  && inPlace->covers(at, qint64(count) * 12);
    bool descending = true;
    quint64 previous = 0;
    for (quint32 done = 0; done < count;) {
        const quint32 n = std::min(block, count - done);
        const int bytes = int(n * 12);
        if (in.readRawData(reinterpret_cast<char*>(raw.data()), bytes) != bytes) {
            in.setStatus(QDataStream::ReadPastEnd);
            clear();
            return false;
        }
        // The first block is enough to see whether the device's position is also an offset in the
        // mapping. It must be compared before the conversion below, which overwrites the raw
        // bytes.
        if (placed && done == 0 && std::memcmp(raw.data(), inPlace->bytes() + at, size_t(bytes)) != 0)
            placed = false;
        qFromBigEndian<qint32>(raw.data(), qsizetype(3 * n), raw.data());
        if (!placed && sortedKeys.capacity() < count) {
            // Reserved, not filled: the pages are taken as the records
            // arrive, so a load in flight holds only what it has read.
            sortedKeys.reserve(count);
            sortedIds.reserve(count);
        }
        for (quint32 r = 0; r < n; ++r) {
            const qint32 id = raw[3 * r + 2];
            if (id < 0 || id >= runCount) {
                in.setStatus(QDataStream::ReadCorruptData);
                clear();
                return false;
            }
            const quint64 key = pack(raw[3 * r], raw[3 * r + 1]);
            // An equal key counts as out of order too, as a repeated key has to be dropped. The
            // first record has no predecessor and is exempt.
            if (done + r > 0 && !(key < previous))
                descending = false;
            previous = key;
            if (placed) {
                // Turns file order into ascending place for the sample. Of 100 records, record 99
                // is place 0 and fills sample[0], record 35 is place 64 and fills sample[1].
                const quint32 ascending = count - 1 - (done + r);
                if (ascending % sampleStep == 0) {
                    if (sample.empty())
                        sample.resize((size_t(count) + sampleStep - 1) / sampleStep);
                    sample[ascending / sampleStep] = key;
                }
            } else {
                sortedKeys.push_back(key);
                sortedIds.push_back(id);
            }
        }
        done += n;
    }
    if (in.status() != QDataStream::Ok) {
        clear();
        return false;
    }
    if (placed && descending) {
        // Holding the shared pointer keeps the pages mapped for as long as `mapped` points into
        // them.
        mapFile = inPlace;
        mapped = inPlace->bytes() + at;
        mappedCount = count;
        mappedRuns = runCount;
        return true;
    }
    if (placed) {
        std::vector<quint64>().swap(sample);
        // Out of order or repeated, seen only at the end: the sorted copy is
        // made from the pages the stream has just summed.
        const QByteArray again =
            QByteArray::fromRawData(reinterpret_cast<const char*>(inPlace->bytes() + at), int(qint64(count) * 12));
        QDataStream copy(again);
        copy.setByteOrder(in.byteOrder());
        copy.setVersion(in.version());
        return read(copy, count, runCount);
    }
    // Written largest key first; turned round.
    std::reverse(sortedKeys.begin(), sortedKeys.end());
    std::reverse(sortedIds.begin(), sortedIds.end());
    if (!descending) {
        // Out of order or repeated: ordered by key, the one read last (the
        // lowest place) kept for each.
        std::vector<size_t> order(count);
        std::iota(order.begin(), order.end(), size_t(0));
        // Stability decides between repeats. A key read with id 2 and later with id 5 stands as 5,
        // 2 after the reversal, so the first of its group, 5, is the one kept.
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t x, size_t y) { return sortedKeys[x] < sortedKeys[y]; });
        std::vector<quint64> keys;
        std::vector<qint32> ids;
        keys.reserve(count);
        ids.reserve(count);
        for (size_t p : order) {
            if (!keys.empty() && keys.back() == sortedKeys[p])
                continue;
            keys.push_back(sortedKeys[p]);
            ids.push_back(sortedIds[p]);
        }
        keys.shrink_to_fit();
        ids.shrink_to_fit();
        sortedKeys.swap(keys);
        sortedIds.swap(ids);
    }
    return true;
}

bool RunKeys::operator==(const RunKeys& other) const
{
    if (size() != other.size())
        return false;
    // Two plain sorted stores can be compared directly. Otherwise the same key may be sorted on
    // one side and pending on the other, so both are walked in key order.
    if (pendingKeys.empty() && other.pendingKeys.empty() && !mapped && !other.mapped)
        return sortedKeys == other.sortedKeys && sortedIds == other.sortedIds;
    const std::vector<Entry> mine = ordered(), theirs = other.ordered();
    return std::equal(mine.begin(), mine.end(), theirs.begin(),
                      [](const Entry& x, const Entry& y) { return x.a == y.a && x.b == y.b && x.id == y.id; });
}

} // namespace zvn

#include "query/ngram/streamcheck.h"

namespace zvn {

// starts keeps a single 0, because flatCount() is its size less one: an empty vector would make
// that -1.
void PostingLists::clear()
{
    mapFile.reset();
    mapped = nullptr;
    placedRuns = 0;
    std::vector<quint32>(1, 0).swap(starts);
    std::vector<qint32>().swap(texts);
    lists.clear();
}

// Valid for runs in place. Goes from the nearest sampled record and steps over the rest by their
// lengths, 8 bytes of head and 4 a text number: run 37 starts at record 32, from starts[2], and
// skips five.
quint32 PostingLists::recordAt(int run) const
{
    quint32 offset = starts[size_t(run / sampleStep)];
    for (int r = run - run % sampleStep; r < run; ++r)
        offset += 8 + 4 * quint32(qFromBigEndian<qint32>(mapped + offset + 4));
    return offset;
}

// run must lie in 0 .. size() - 1. Flat runs are copied out of the pages or the shared array;
// later runs are numbered on from them, so run - flat finds the list.
QList<int> PostingLists::at(int run) const
{
    const int flat = flatCount();
    if (run < flat && mapped) {
        QList<int> out;
        const uchar* head = mapped + recordAt(run);
        const int p = qFromBigEndian<qint32>(head + 4);
        out.reserve(p);
        for (const uchar *from = head + 8, *to = from + qint64(p) * 4; from < to; from += 4)
            out.append(qFromBigEndian<qint32>(from));
        return out;
    }
    if (run < flat) {
        QList<int> out;
        // Lists of 3, 0 and 4 numbers give starts 0, 3, 3, 7, so run 1 is empty and run 2 is
        // texts[3] to texts[6].
        const quint32 from = starts[size_t(run)], to = starts[size_t(run) + 1];
        out.reserve(int(to - from));
        for (quint32 k = from; k < to; ++k)
            out.append(texts[k]);
        return out;
    }
    return lists.at(run - flat);
}

int PostingLists::sizeOf(int run) const
{
    const int flat = flatCount();
    if (run < flat && mapped)
        return qFromBigEndian<qint32>(mapped + recordAt(run) + 4);
    if (run < flat)
        return int(starts[size_t(run) + 1] - starts[size_t(run)]);
    return lists.at(run - flat).size();
}

// Needs the runs in place and run among those read, as a run appended later has no head in the
// file.
int PostingLists::headCount(int run) const
{
    return qFromBigEndian<qint32>(mapped + recordAt(run));
}

void PostingLists::append(const QList<int>& list)
{
    lists.append(list);
}

// The lists are collected before anything is dropped, since at() still reads the old arrays or
// pages. Afterwards flatCount() is 0 and the run numbers are unchanged.
void PostingLists::unflatten()
{
    QVector<QList<int>> all;
    all.reserve(size());
    for (int r = 0; r < flatCount(); ++r)
        all.append(at(r));
    all.append(lists);
    std::vector<quint32>(1, 0).swap(starts);
    std::vector<qint32>().swap(texts);
    mapFile.reset();
    mapped = nullptr;
    placedRuns = 0;
    lists.swap(all);
}

void PostingLists::add(int run, int textNumber, bool unique)
{
    // A flat run has no room to grow, so the first change to one gives all runs a list of their
    // own. With 100 flat runs, adding to run 103 leaves them flat and uses lists[3].
    if (run < flatCount())
        unflatten();
    QList<int>& list = lists[run - flatCount()];
    if (!unique || !list.contains(textNumber))
        list.append(textNumber);
}

bool PostingLists::read(QDataStream& in, int n, QVector<int>& counts, const std::shared_ptr<const MappedFile>& inPlace,
                        bool countsInPlace)
{
    clear();
    const qint64 at = inPlace && in.device() && n > 0 ? in.device()->pos() : -1;
    // The records must lie within 4 GB of the first, for 32-bit offsets.
    if (at >= 0 && inPlace->covers(at, 8)
        && inPlace->mappedLength() - at <= qint64(std::numeric_limits<quint32>::max()))
        return readInPlace(in, n, counts, inPlace, at, countsInPlace);
    return readFlat(in, n, counts, nullptr);
}

// Expects clear() to have run, so that starts already holds the leading 0; the end of a list is
// pushed as the start of the next.
bool PostingLists::readFlat(QDataStream& in, int n, QVector<int>& counts, const char* firstHead)
{
    counts.resize(n);
    starts.reserve(size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        qint32 c = 0, p = 0;
        if (i == 0 && firstHead) {
            c = qFromBigEndian<qint32>(firstHead);
            p = qFromBigEndian<qint32>(firstHead + 4);
        } else {
            in >> c >> p;
        }
        // Checked before P is used as a size, so a damaged length does not reach the resize.
        if (!countFits(in, p, 4)) {
            clear();
            return false;
        }
        counts[i] = c;
        const size_t at = texts.size();
        // Positions in texts are kept as 32-bit numbers, so the total must fit one.
        if (quint64(at) + quint64(p) > std::numeric_limits<quint32>::max()) {
            in.setStatus(QDataStream::ReadCorruptData);
            clear();
            return false;
        }
        texts.resize(at + size_t(p));
        if (p > 0 && in.readRawData(reinterpret_cast<char*>(texts.data() + at), p * 4) != p * 4) {
            in.setStatus(QDataStream::ReadPastEnd);
            clear();
            return false;
        }
        qFromBigEndian<qint32>(texts.data() + at, p, texts.data() + at);
        starts.push_back(quint32(texts.size()));
    }
    texts.shrink_to_fit();
    return in.status() == QDataStream::Ok;
}

bool PostingLists::readInPlace(QDataStream& in, int n, QVector<int>& counts,
                               const std::shared_ptr<const MappedFile>& file, qint64 at, bool countsInPlace)
{
    counts.clear();
    if (!countsInPlace)
        counts.resize(n);
    starts.reserve(size_t(n / sampleStep) + 1);
    std::vector<char> scratch(1 << 16);
    qint64 offset = 0; // of the record being read, from at
    for (int i = 0; i < n; ++i) {
        char head[8];
        if (in.readRawData(head, 8) != 8) {
            in.setStatus(QDataStream::ReadPastEnd);
            clear();
            return false;
        }
        // The first record's head tells the stream's place in the file.
        if (i == 0 && std::memcmp(head, file->bytes() + at, 8) != 0) {
            clear();
            return readFlat(in, n, counts, head);
        }
        const qint32 c = qFromBigEndian<qint32>(head), p = qFromBigEndian<qint32>(head + 4);
        if (!countFits(in, p, 4)) {
            clear();
            return false;
        }
        if (!countsInPlace)
            counts[i] = c;
        // The text numbers are read and discarded; just their length matters here, and the stream
        // has to move past them.
        for (qint64 left = qint64(p) * 4; left > 0;) {
            const int piece = int(std::min<qint64>(left, qint64(scratch.size())));
            if (in.readRawData(scratch.data(), piece) != piece) {
                in.setStatus(QDataStream::ReadPastEnd);
                clear();
                return false;
            }
            left -= piece;
        }
        offset += 8 + qint64(p) * 4;
        // With 40 records, offsets are stored for records 16 and 32 beside the 0 for the first.
        // The second test leaves out an entry for a record past the end.
        if ((i + 1) % sampleStep == 0 && i + 1 < n)
            starts.push_back(quint32(offset)); // where the next record begins
    }
    // The mapping was checked for the first head alone until here; the whole stretch must be
    // covered before pointers into it are kept.
    if (in.status() != QDataStream::Ok || !file->covers(at, offset)) {
        clear();
        return false;
    }
    mapFile = file;
    mapped = file->bytes() + at;
    placedRuns = n;
    return true;
}

// The count comes from the caller, not from the record's head, so counts changed in memory are
// written as they now stand.
void PostingLists::writeRecord(QDataStream& out, int run, int count) const
{
    out << qint32(count) << qint32(sizeOf(run));
    const int flat = flatCount();
    if (run < flat && mapped) {
        for (int t : at(run))
            out << qint32(t);
    } else if (run < flat) {
        for (quint32 k = starts[size_t(run)]; k < starts[size_t(run) + 1]; ++k)
            out << qint32(texts[k]);
    } else {
        for (int t : lists.at(run - flat))
            out << qint32(t);
    }
}

// The number of records follows counts, which must therefore hold no more entries than there are
// runs.
void PostingLists::write(QDataStream& out, const QVector<int>& counts) const
{
    for (int i = 0; i < counts.size(); ++i)
        writeRecord(out, i, counts.at(i));
}

void PostingLists::write(QDataStream& out, const RunCounts& counts) const
{
    for (int i = 0; i < counts.size(); ++i)
        writeRecord(out, i, counts.at(i));
}

} // namespace zvn

namespace zvn {

int RunCounts::value(int run, int fallback) const
{
    if (run < 0 || run >= size())
        return fallback;
    if (heads)
        return heads->headCount(run);
    return mapped ? qFromBigEndian<qint32>(mapped + qint64(run) * 4) : counts.at(run);
}

// toVector() has to run while the mapping or the borrowed heads are still set. After it the counts
// no longer depend on either.
void RunCounts::unflatten()
{
    if (!mapped && !heads)
        return;
    counts = toVector();
    mapFile.reset();
    mapped = nullptr;
    mappedCount = 0;
    heads = nullptr;
}

// size() now follows the lists. Append a run here before appending it there: otherwise the copy
// made by unflatten() would ask for the head of a run that has none in the file.
void RunCounts::readHeads(const PostingLists* lists)
{
    assign(QVector<int>());
    heads = lists;
}

void RunCounts::assign(QVector<int>&& values)
{
    mapFile.reset();
    mapped = nullptr;
    mappedCount = 0;
    heads = nullptr;
    counts = std::move(values);
}

void RunCounts::append(int count)
{
    unflatten();
    counts.append(count);
}

// run must be below size(); unlike value(), this has no fallback. The copy into memory happens at
// the first change and is skipped afterwards.
void RunCounts::increment(int run)
{
    unflatten();
    ++counts[run];
}

QVector<int> RunCounts::toVector() const
{
    if (heads) {
        QVector<int> all(size());
        for (int r = 0; r < all.size(); ++r)
            all[r] = heads->headCount(r);
        return all;
    }
    if (!mapped)
        return counts;
    QVector<int> all(static_cast<int>(mappedCount));
    qFromBigEndian<qint32>(mapped, qsizetype(mappedCount), all.data());
    return all;
}

bool RunCounts::read(QDataStream& in, const std::shared_ptr<const MappedFile>& inPlace)
{
    assign(QVector<int>());
    qint32 n = 0;
    in >> n;
    if (!countFits(in, n, 4))
        return false;
    // In place where the stream is seen to read the mapped file here; the
    // counts stream past for the file's sum either way.
    const qint64 bytes = qint64(n) * 4;
    const qint64 at = inPlace && in.device() && n > 0 ? in.device()->pos() : -1;
    bool placed = at >= 0 && inPlace->covers(at, bytes);
    if (!placed)
        counts.resize(n);
    char scratch[1 << 14];
    for (qint64 done = 0; done < bytes;) {
        const int piece = int(std::min<qint64>(bytes - done, qint64(sizeof scratch)));
        // In place the bytes go to a scratch buffer and are dropped; else they land in counts,
        // still big-endian. 5000 counts are 20000 bytes, read as 16384 and then 3616.
        char* into = placed ? scratch : reinterpret_cast<char*>(counts.data()) + done;
        if (in.readRawData(into, piece) != piece) {
            in.setStatus(QDataStream::ReadPastEnd);
            counts.clear();
            return false;
        }
        if (placed && done == 0 && std::memcmp(scratch, inPlace->bytes() + at, size_t(piece)) != 0) {
            // Not the file's bytes here: read into memory.
            placed = false;
            // The first piece is saved from scratch, and the following ones go straight into
            // counts behind it.
            counts.resize(n);
            std::memcpy(counts.data(), scratch, size_t(piece));
        }
        done += piece;
    }
    if (in.status() != QDataStream::Ok) {
        counts.clear();
        return false;
    }
    if (placed) {
        mapFile = inPlace;
        mapped = inPlace->bytes() + at;
        mappedCount = quint32(n);
    } else {
        // Converted once, at the end, so that pieces copied from scratch and pieces read directly
        // are treated alike.
        qFromBigEndian<qint32>(counts.data(), n, counts.data());
    }
    return true;
}

} // namespace zvn
