#pragma once
// "4.bin": the dtRelations rows grouped by text. Layout, all integers 32-bit
// little endian: N (rows of texts in dtText); N slots {TextNumber, offset of
// the first item, item count}, filled from the first in ascending text number,
// the rest zero; then the items {IndexID, EntityID, RangeStart, RangeEnd}. The
// filled slots are read once and searched in memory; items are read per call
// from the file, kept open between calls.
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
    bool build(const QString& path);

    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<qint32, qint32>>& ranges) const;
    bool getTextRelations(qint32 textNumber, TextRelations& relations) const;
    // The file's slots were read and passed their check.
    bool isReadable() const { return filled.readable(path); }
    bool getTextRelations(qint32 textNumber, qint32 indexId, TextRelations& relations) const;

    struct Slot {
        qint32 textNumber;
        qint32 offset;
        qint32 count;
    };
    struct Item {
        qint32 indexId, entityId, rangeStart, rangeEnd;
    };
    // Reads and checks the filled slots: count against the size, ascending
    // text numbers, items back to back up to the end of the file.
    static bool readDirectory(const QString& path, QVector<Slot>* slotList, QString* why);

private:
    bool readItems(qint32 textNumber, QVector<Item>& items) const;

    IAppHost* host;
    QString path;
    cachefile::Directory<Slot> filled;
    cachefile::RecordFile file;
};
