#pragma once
// The run keys of a phrase index level: (lower run or first token, last
// token) -> run id. Read from a file they are one sorted array of 12 bytes a
// key, found by binary search; a map node a key held the million-text
// completion index at several gigabytes. Runs added in memory go to an
// open-addressed table beside it, sorted only when a walk in key order asks.
#include "core/mappedfile.h"

#include <QDataStream>
#include <QList>
#include <QVector>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace zvn {

class RunKeys {
public:
    int size() const { return int(sortedCount() + pendingIds.size()); }
    bool isEmpty() const { return size() == 0; }
    void clear();

    // The run id of (a, b), or fallback.
    int value(int a, int b, int fallback = -1) const;
    // The run id of (a, b), or `next` after storing it under that id.
    int findOrAdd(int a, int b, int next);
    // Second halves of the keys whose first half is a, ascending, at most max.
    QList<int> successors(int a, int max) const;

    // Every key in signed (a, b) order, as a map of pairs keeps them.
    struct Entry {
        int a, b, id;
    };
    std::vector<Entry> ordered() const;

    // Reads `count` (a, b, id) records of big-endian int32s, as a map of
    // pairs is streamed. A record whose id lies outside 0 .. runCount - 1
    // marks the stream corrupt and answers false; a key met twice keeps the
    // later id, as a map's insert does.
    // With `inPlace`, the mapped file the stream reads from: records that
    // come in the order they are written (strictly largest first) are then
    // checked as they stream past and kept in the file's pages.
    bool read(QDataStream& in, quint32 count, int runCount, const std::shared_ptr<const MappedFile>& inPlace = nullptr);
    // Are the keys read in place (tests)?
    bool isInPlace() const { return mapped != nullptr; }

    // The same keys with the same ids.
    bool operator==(const RunKeys& other) const;
    bool operator!=(const RunKeys& other) const { return !(*this == other); }

private:
    // Signed order of (a, b) as the unsigned order of one 64-bit key.
    static quint64 pack(int a, int b) { return quint64(quint32(a) ^ 0x80000000u) << 32 | (quint32(b) ^ 0x80000000u); }
    static int firstOf(quint64 k) { return int(quint32(k >> 32) ^ 0x80000000u); }
    static int secondOf(quint64 k) { return int(quint32(k) ^ 0x80000000u); }
    // The keys read, ascending: in the vectors, or in place (written largest first).
    size_t sortedCount() const { return mapped ? size_t(mappedCount) : sortedKeys.size(); }
    quint64 sortedKey(size_t i) const;
    int sortedId(size_t i) const;
    size_t sortedLowerBound(quint64 key) const;
    int sortedFind(quint64 key) const;
    int pendingFind(quint64 key) const;
    void pendingGrow();
    quint32 slotOf(quint64 key) const { return quint32((key * 0x9E3779B97F4A7C15ull) >> shift) & mask; }

    std::vector<quint64> sortedKeys; // ascending
    std::vector<qint32> sortedIds;
    // In place: mappedCount records of three big-endian int32s from mapped on.
    std::shared_ptr<const MappedFile> mapFile;
    const uchar* mapped = nullptr;
    quint32 mappedCount = 0;
    int mappedRuns = 0;
    // Every sampleStep-th key in place (ascending), in memory: a look-up
    // searches it first, then only a page or two of the file.
    static constexpr quint32 sampleStep = 64;
    std::vector<quint64> sample;
    // Added in memory: open addressing over indexes into pendingKeys.
    std::vector<quint64> pendingKeys;
    std::vector<qint32> pendingIds;
    std::vector<qint32> table; // -1 empty, else an index into pendingKeys
    quint32 mask = 0;
    int shift = 64;
};

} // namespace zvn

namespace zvn {

class RunCounts;

// The postings of a phrase index level, one list of text numbers a run. Read
// from a file they are one array of ints with where each run's list starts,
// or, in place, the file's records themselves with where every sampleStep-th
// begins; runs added in memory keep a list each.
class PostingLists {
public:
    int size() const { return flatCount() + int(lists.size()); }
    bool isEmpty() const { return size() == 0; }
    void clear();

    QList<int> at(int run) const;
    int sizeOf(int run) const;
    // The count at the head of a run's record, read in place.
    int headCount(int run) const;
    // A new run's list.
    void append(const QList<int>& list);
    // Adds a text number to a run's list; unique skips one already there.
    void add(int run, int textNumber, bool unique);

    // n records of int32 count, int32 P, P int32 text numbers (counts[i]
    // takes record i's count); false, the stream marked, on a damaged stream.
    // With `inPlace`, the mapped file the stream reads, the text numbers
    // stream past for the file's sum and stay in its pages, and with
    // `countsInPlace` the counts too (headCount reads them; counts stays
    // empty).
    bool read(QDataStream& in, int n, QVector<int>& counts, const std::shared_ptr<const MappedFile>& inPlace = nullptr,
              bool countsInPlace = false);
    // Are the flat runs read in place (tests)?
    bool isInPlace() const { return mapped != nullptr; }
    // The records read writes.
    void write(QDataStream& out, const RunCounts& counts) const;
    void write(QDataStream& out, const QVector<int>& counts) const;

private:
    void unflatten();
    // The records as read into memory; firstHead, when given, is the first
    // record's count and P already taken from the stream.
    bool readFlat(QDataStream& in, int n, QVector<int>& counts, const char* firstHead);
    bool readInPlace(QDataStream& in, int n, QVector<int>& counts, const std::shared_ptr<const MappedFile>& file,
                     qint64 at, bool countsInPlace);
    // Where run r's record begins, from mapped (in place).
    quint32 recordAt(int run) const;
    void writeRecord(QDataStream& out, int run, int count) const;

    int flatCount() const { return mapped ? placedRuns : int(starts.size()) - 1; }
    // Flat runs: run r is texts[starts[r] .. starts[r + 1]). In place, starts
    // are byte offsets from mapped of every sampleStep-th record's beginning.
    static constexpr int sampleStep = 16;
    std::vector<quint32> starts{0};
    std::vector<qint32> texts;
    std::shared_ptr<const MappedFile> mapFile;
    const uchar* mapped = nullptr;
    int placedRuns = 0;
    QVector<QList<int>> lists; // runs from flatCount() on
};

} // namespace zvn

namespace zvn {

// The counts of a counting level, one a run. Read from a file they stay in
// its pages (big-endian int32s, streamed past for the file's sum); counts
// added in memory go to a vector, which takes over the read ones at the
// first change.
class RunCounts {
public:
    int size() const { return heads ? heads->size() : mapped ? int(mappedCount) : counts.size(); }
    bool isEmpty() const { return size() == 0; }
    int at(int run) const { return value(run); }
    // The count of a run, or fallback outside 0 .. size() - 1.
    int value(int run, int fallback = 0) const;
    void append(int count);
    void increment(int run);

    // int32 n, then n int32 counts; false, the stream marked, on a damaged
    // stream. With `inPlace`, the mapped file the stream reads: the counts
    // stay in its pages.
    bool read(QDataStream& in, const std::shared_ptr<const MappedFile>& inPlace = nullptr);
    // Are the counts read in place (tests)?
    bool isInPlace() const { return mapped != nullptr || heads != nullptr; }
    // The counts of records read in place, at their heads in `lists`, which
    // must outlive them (the level that holds both).
    void readHeads(const PostingLists* lists);
    void assign(QVector<int>&& values);

    QVector<int> toVector() const;
    bool operator==(const RunCounts& other) const { return toVector() == other.toVector(); }
    bool operator!=(const RunCounts& other) const { return !(*this == other); }

private:
    void unflatten();

    QVector<int> counts;
    std::shared_ptr<const MappedFile> mapFile;
    const uchar* mapped = nullptr; // mappedCount big-endian int32s
    quint32 mappedCount = 0;
    const PostingLists* heads = nullptr;
};

} // namespace zvn
