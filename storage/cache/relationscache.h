#pragma once
// "4.bin": the dtRelations rows grouped by text. Layout, little endian: the
// mark "ZR64", the layout version and N (rows of texts in dtText), 32-bit
// each; N slots {TextNumber (32-bit), offset of the first item (64-bit), item
// count (32-bit)}, filled from the first in ascending text number, the rest
// zero; then the items {IndexID, EntityID, RangeStart, RangeEnd}, 32-bit each.
// The filled slots are checked once and searched in place, mapped; items are read per
// call from the file, kept open between calls. Items that fail their checksum
// have the file built again at once (and at the next start, should that
// build fail).
#include "storage/cache/buildahead.h"
#include "storage/cache/cachedirectory.h"
#include "storage/cache/recordfile.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

class IAppHost;

struct RelationRange {
    qint32 entityId = 0;
    qint32 rangeStart = 0;
    qint32 rangeEnd = 0;
};

struct TextRelations {
    qint32 textNumber = 0;
    QMap<qint32, QList<RelationRange>> relations; // by IndexID, file order
    bool failed = false;
};

class RelationsCache {
public:
    RelationsCache(IAppHost* host, const QString& path);
    ~RelationsCache();
    RelationsCache(const RelationsCache&) = delete;
    RelationsCache& operator=(const RelationsCache&) = delete;

    QString filePath() const { return path; }

    // The start-up step: an existing file that passes the check is used; a
    // missing or damaged one is built again. False when it exists but cannot
    // be opened, or the build fails.
    bool open();
    // Starts open()'s check of an existing file on a thread, for open() to take.
    void checkAhead() { filled.checkAhead(path); }
    // Starts open()'s build of a missing file on a thread (the first start),
    // for open() to take.
    void buildAhead();
    bool build(const QString& path);
    // Why the last open() or build() failed, the file named; for the start-up
    // step's log line.
    QString lastFailure() const { return failure; }

    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<qint32, qint32>>& ranges) const;
    bool getTextRelations(qint32 textNumber, TextRelations& relations) const;
    // The file's slots were read and passed their check.
    bool isReadable() const { return filled.readable(path); }
    bool getTextRelations(qint32 textNumber, qint32 indexId, TextRelations& relations) const;

    struct Slot {
        qint64 offset;
        qint32 textNumber;
        qint32 count;
    };
    struct Item {
        qint32 indexId, entityId, rangeStart, rangeEnd;
    };
    // Checks the slots as open() does (count against the size, ascending
    // text numbers, items back to back up to the end of the file, the
    // checksums) and gives the filled ones.
    // `threads` pieces are checked at once.
    static bool readDirectory(const QString& path, QVector<Slot>* slotList, QString* why,
                              int threads = cachefile::checkThreads());

private:
    bool readItems(qint32 textNumber, QVector<Item>& items) const;
    enum class Read { Found, Missing, Damaged };
    Read readOnce(qint32 textNumber, QVector<Item>& items, int* generation) const;

    IAppHost* host;
    QString path;
    cachefile::Directory<Slot> filled;
    cachefile::RecordFile file;
    QString failure;
    BuildAhead ahead; // the build started by buildAhead()
};
