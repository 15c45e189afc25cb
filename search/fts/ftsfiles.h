#pragma once
// The full-text index files in memory: each is read whole once, checked, and
// then used in place. All numbers are little-endian 32-bit integers.
#include <QByteArray>
#include <QString>
#include <vector>

namespace fts {

// Reads a whole file; false with a reason when it cannot be opened or read.
bool readWholeFile(const QString& path, QByteArray* out, QString* error);

// A whole file as little-endian 32-bit integers read straight into `ints`
// (a trailing partial integer is dropped), its length in bytes in `bytes`;
// false with a reason when it cannot be opened or read.
bool readIntsFile(const QString& path, std::vector<qint32>* ints, qint64* bytes, QString* error);

// ".rid": record ids in record-index order (a trailing partial integer is ignored).
std::vector<qint32> parseRecordIds(const QByteArray& image);

// ".rcd" / ".wrd": a header of biased offsets followed by the lists.
class ListFile {
public:
    // valueLimit bounds every entry of every list (values must be below it).
    bool load(const QByteArray& image, qint64 valueLimit, QString* error);
    // The same over the file's integers as readIntsFile gives them, taken
    // over without a copy; `size` is the file's length in bytes.
    bool load(std::vector<qint32>&& fileInts, qint64 size, qint64 valueLimit, QString* error);
    int listCount() const { return count; }
    // Frees the lists; the count stays.
    void release()
    {
        std::vector<qint32>().swap(ints);
        std::vector<qint32>().swap(starts);
    }
    const qint32* list(int i, int* length) const
    {
        *length = starts[i + 1] - starts[i];
        return ints.data() + starts[i];
    }

private:
    std::vector<qint32> ints;   // the whole file
    std::vector<qint32> starts; // index into ints of each list's first entry, plus the end
    int count = 0;
};

// ".dfa": the word trie. Nodes are 19 bytes; word ids are in trie order so a
// node's words are one contiguous range.
struct WordTrie {
    static const int HeaderSize = 16;
    static const int NodeSize = 19;
    static const int MaxWordLength = 1023; // a word plus its terminator fits the word buffer

    qint32 nodeCount = 0;
    qint32 charBase = 0;
    qint32 wordCount = 0;
    std::vector<qint32> wordNodes;
    std::vector<qint32> parent;
    std::vector<qint32> firstWord;
    std::vector<qint32> subtreeWords;
    std::vector<quint8> character; // alphabet index of each node
    std::vector<quint16> depth;    // nodes from the node up to the root, root excluded

    // Checks node indexes, parent links (no cycles), word ranges and word lengths.
    bool load(const QByteArray& image, QString* error);
};

// ".ind": the character-pair index and the ignorable table.
struct PairIndex {
    static const int IgnorableOffset = 8;
    static const int OffsetsOffset = 264;

    qint32 alphabetSize = 0; // n
    qint32 baseCode = 0;     // b
    quint8 ignorable[256];
    std::vector<qint32> pairOffsets; // n(n+1) starts plus the end (m)
    std::vector<qint32> pairNodes;

    // nodeCount bounds the node indexes.
    bool load(const QByteArray& image, qint32 nodeCount, QString* error);
    bool inAlphabet(int c) const { return c >= baseCode && c < baseCode + alphabetSize; }
    // Nodes of character c2 whose parent has character c1 (c1 = -1: under the root).
    void pairRange(int c1, int c2, int* begin, int* end) const
    {
        int col = c1 < 0 ? alphabetSize : c1 - baseCode;
        int e = col + (c2 - baseCode) * (alphabetSize + 1);
        *begin = pairOffsets[e];
        *end = pairOffsets[e + 1];
    }
    // Every node of character c.
    void rowRange(int c, int* begin, int* end) const
    {
        *begin = pairOffsets[(c - baseCode) * (alphabetSize + 1)];
        *end = pairOffsets[(c - baseCode + 1) * (alphabetSize + 1)];
    }
};

} // namespace fts
