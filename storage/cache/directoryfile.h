#pragma once
// The directory of "2.bin" or "4.bin" mapped and checked in place: its head
// (mark, version, count), every entry against the one before it and the
// checksum of the head, in pieces on several threads whose sums are joined in
// file order. Look-ups then binary-search the mapped entries; nothing is
// parsed into arrays.
#include "core/checksumfile.h"
#include "core/mappedfile.h"

#include <QString>
#include <QVector>

namespace cachefile {

struct DirectoryLayout {
    const char* mark;
    qint64 entrySize; // the text number is an entry's first 32 bits
    const char* noun; // names an entry in a refusal
    // Checks entries [from, to) of `table` (the whole directory of `count`
    // entries, mapped),
    // each against the one before it; the entries before `from` are checked
    // by other pieces. `filledEnd` gets the first entry of the piece past the
    // filled part (`to` when none). False with the reason of the first entry
    // refused.
    bool (*checkPiece)(const char* table, qint32 count, qint32 from, qint32 to, qint64 fileSize, qint32* filledEnd,
                       QString* why);
    // The check of the whole after its pieces (the records end the file).
    bool (*checkEnd)(const char* table, qint32 filled, qint64 fileSize, QString* why);
};

// A directory that passed its checks, kept mapped for the look-ups.
struct MappedDirectory {
    MappedFile file;
    const char* table = nullptr; // the first entry
    qint64 entrySize = 0;
    qint32 filled = 0;           // entries in use, in ascending text number
    QVector<quint32> recordSums; // one per entry in use

    // The index of the entry of `textNumber`, or -1.
    qint32 find(qint32 textNumber) const;
    const char* entry(qint32 i) const { return table + entrySize * i; }
    void clear() { *this = MappedDirectory(); }
};

// Checks the file at `path` as its reader always did: refused (with the
// reason in `why`) when it cannot be read, is of another layout, an entry is
// out of place, its checksum file is missing or damaged or its head does not
// match it. `threads` pieces run at once (at least one).
bool checkDirectory(const QString& path, const DirectoryLayout& layout, int threads, MappedDirectory* out,
                    QString* why);

// The threads a start-up check uses.
int checkThreads();

} // namespace cachefile
