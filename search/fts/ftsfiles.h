#pragma once
// The full-text index files: each is read once and checked, then used in
// place (the lists in the mapped file, the rest in memory). All numbers are
// little-endian 32-bit integers.
#include "core/mappedfile.h"

#include <QByteArray>
#include <QString>

#include <memory>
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

// ".rcd" / ".wrd": a header of biased offsets followed by the lists, read in
// place: the file is mapped and checked once, and a look-up reads its lists
// in the file's pages, which count towards the process only while touched.
class ListFile {
public:
    // Maps the file and checks it: every offset in order and within the file,
    // every entry below valueLimit. The pages the check touched go back as it
    // goes. False with a reason.
    bool map(const QString& path, qint64 valueLimit, QString* error);
    // The same over the file's integers as readIntsFile gives them, taken
    // over without a copy; `size` is the file's length in bytes.
    bool load(std::vector<qint32>&& fileInts, qint64 size, qint64 valueLimit, QString* error);
    int listCount() const { return count; }
    const qint32* list(int i, int* length) const
    {
        *length = ints[i + 1] - ints[i];
        return ints + (bias + ints[i]);
    }

private:
    // Checks the integers of a file of `size` bytes at `at`; `file`, when
    // given, gets back the pages checked.
    bool check(const qint32* at, qint64 size, qint64 valueLimit, QString* error, const MappedFile* file);

    std::shared_ptr<const MappedFile> file; // in place
    std::vector<qint32> owned;              // or in memory
    const qint32* ints = nullptr;           // the whole file: the header's offsets, then the lists
    qint64 bias = 0;                        // list i starts at ints[bias + ints[i]]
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
