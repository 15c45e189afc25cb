/*
 * Serves the rows of dtRelations from a derived file, so that a look-up by text normally needs no
 * query. The file is a header, a directory of slots sorted by text number, then each text's items.
 * buildAhead and open both lead to build, which writes it; the getters go through readItems and
 * readOnce, which find a slot, read its bytes and compare their checksum. A damaged record leads
 * back to build, then to a second read. `filled` and `file` must describe the same file, so build
 * renews both under one lock.
 */
#include "storage/cache/relationscache.h"

#include "core/checksumfile.h"
#include "storage/cache/cachefile.h"
#include "storage/db/textruns.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const qint64 kSlotSize = 16;
const char* const kMark = "ZR64";
const qint64 kItemSize = 16;

// The product is taken in 64 bits because kItemSize is qint64. A slot with offset 1000 and 3 items
// ends at 1000 + 16 * 3 = 1048.
qint64 itemsEnd(const char* slot)
{
    return cachefile::getInt64(slot + 4) + kItemSize * cachefile::getInt32(slot + 12);
}

// A zero text number after the first slot ends the filled part; the slots
// after it are empty. The writer puts the items back to back; a reader only
// needs them in order and inside the file.
bool checkSlots(const char* table, qint32 count, qint32 from, qint32 to, qint64 size, qint32* filledEnd, QString* why)
{
    *filledEnd = to;
    // Past the end before this piece: then the slot before it is empty.
    bool ended = from > 1 && cachefile::getInt32(table + kSlotSize * (from - 1)) == 0;
    // A piece that starts in the empty tail reports its own start as the end. Slot 0 may hold text
    // number 0, which is why from = 1 does not count as past the end.
    if (ended)
        *filledEnd = from;
    for (qint32 i = from; i < to; ++i) {
        const char* p = table + kSlotSize * i;
        const qint32 textNumber = cachefile::getInt32(p);
        const qint64 offset = cachefile::getInt64(p + 4);
        const qint32 items = cachefile::getInt32(p + 12);
        if (!ended && i > 0 && textNumber == 0) {
            ended = true;
            *filledEnd = i;
        }
        if (ended) {
            if (textNumber || offset || items) {
                *why = QStringLiteral("slot %1 past the end is not empty").arg(i);
                return false;
            }
            continue;
        }
        // The slot before may belong to the piece before, so the order is checked across pieces
        // too. Equal numbers are refused as well: a text has one slot.
        if (i > 0 && textNumber <= cachefile::getInt32(p - kSlotSize)) {
            *why = QStringLiteral("text numbers out of order at slot %1").arg(i);
            return false;
        }
        const qint64 expected = i > 0 ? itemsEnd(p - kSlotSize) : cachefile::kHeaderSize + kSlotSize * count;
        // The order of the tests matters: offset is known to be at most size when size - offset is
        // taken, so the room left is not negative.
        if (offset < expected || offset > size || items < 1 || kItemSize * items > size - offset) {
            *why = QStringLiteral("items out of place at slot %1").arg(i);
            return false;
        }
    }
    return true;
}

// Gaps between records pass checkSlots, but the last filled slot must end exactly at the file's
// end, so a file cut short or with bytes appended is refused.
bool checkEnd(const char* table, qint32 filled, qint64 size, QString* why)
{
    const qint64 end = itemsEnd(table + kSlotSize * (filled - 1));
    if (end == size)
        return true;
    *why = QStringLiteral("the items end at %1 in a file of %2 bytes").arg(end).arg(size);
    return false;
}

const cachefile::DirectoryLayout kLayout{kMark, kSlotSize, "slot", checkSlots, checkEnd};

RelationsCache::Slot decodeSlot(const char* p)
{
    return {cachefile::getInt64(p + 4), cachefile::getInt32(p), cachefile::getInt32(p + 12)};
}
const char* const kPlace = "bool RelationsCache::build(const QString&)";
} // namespace

RelationsCache::RelationsCache(IAppHost* host, const QString& path)
    : host(host), path(path), filled(host, kLayout, decodeSlot, "bool RelationsCache::open()", "RelationsCache"),
      file(path)
{
}

RelationsCache::~RelationsCache() = default;

void RelationsCache::buildAhead()
{
    if (ahead.started() || QFileInfo::exists(path))
        return;
    ahead.start([this]() { return build(path); });
}

bool RelationsCache::open()
{
    // A build started ahead is collected rather than run twice; the general message is used only
    // when build left none of its own.
    if (ahead.started()) {
        const bool built = ahead.take();
        if (!built && failure.isEmpty())
            failure = QStringLiteral("%1: the build failed").arg(path);
        return built;
    }
    failure.clear();
    QString why;
    if (filled.openOrBuild(
            path, [this]() { return build(path); }, &why))
        return true;
    if (failure.isEmpty())
        failure = why;
    return false;
}

// The count comes first because it fixes the directory's size, and so where the items begin. Items
// are then written as they arrive while their slots gather in dir for finishBuild. The tables may
// change between count and reading, so more or fewer texts than counted are both dealt with.
bool RelationsCache::build(const QString& target)
{
    failure.clear();
    cachefile::Writer out(target);
    QSqlDatabase db;
    qint32 n = 0;
    // One slot for each text with rows: the file holds no empty slots.
    if (!cachefile::startBuild(out, host,
                               QStringLiteral("select count(distinct TextNumber) from dtRelations where TextNumber "
                                              "in (select TextNumber from dtText)"),
                               &db, &n, &failure))
        return false;
    // Text numbers of dtText, cut into runs that workers read on all cores.
    QVector<qint32> keys;
    {
        QSqlQuery numbers(db);
        numbers.setForwardOnly(true);
        if (!numbers.exec(QStringLiteral("select distinct TextNumber from dtText where TextNumber is not null "
                                         "order by TextNumber"))) {
            qDebug() << "error in database query execution.\r\n";
            failure =
                QStringLiteral("%1: the text numbers could not be read (%2)").arg(target, numbers.lastError().text());
            return false;
        }
        while (numbers.next())
            keys.append(numbers.value(0).toInt());
    }

    out.write(cachefile::header(kMark, n));
    out.write(QByteArray(int(kSlotSize * n), '\0'));
    QByteArray dir;
    dir.reserve(int(kSlotSize * n));
    QByteArray pending;
    qint32 pendingCount = 0;
    qint32 current = 0;
    bool haveCurrent = false;
    qint32 slotsUsed = 0;
    bool full = false;
    QVector<quint32> recordSums;
    // Closes the record of `current`. The position is taken before the write, so it is where the
    // record starts: with n = 2 and 3 items for the first text, the slots point to kHeaderSize +
    // 32 and kHeaderSize + 80. recordSums grows in step with dir, one checksum per slot.
    auto flush = [&]() {
        recordSums.append(checksum::crcOf(pending));
        cachefile::putInt32(dir, current);
        cachefile::putInt64(dir, out.position());
        cachefile::putInt32(dir, pendingCount);
        ++slotsUsed;
        out.write(pending);
        pending.clear();
        pendingCount = 0;
    };
    // The same filter as the count: rows of texts outside dtText would take
    // slots that the count did not reserve.
    const auto read = [](QSqlDatabase& runDb, qint32 first, qint32 last, QVector<qint32>* rows) {
        QSqlQuery query(runDb);
        query.setForwardOnly(true);
        // The sort order is part of the file format: slots must ascend by text number, and
        // getRanges and the one-index getTextRelations stop at the end of a group, so they would
        // miss ranges if it were scattered.
        query.prepare(QStringLiteral("select TextNumber, IndexID, EntityID, RangeStart, RangeEnd from dtRelations "
                                     "where TextNumber between ? and ? and TextNumber in "
                                     "(select TextNumber from dtText where TextNumber between ? and ?) "
                                     "order by TextNumber, IndexID, EntityID, RangeStart, RangeEnd"));
        for (int i = 0; i < 2; ++i) {
            query.addBindValue(first);
            query.addBindValue(last);
        }
        if (!query.exec()) {
            qDebug() << "error in database query execution.\r\n";
            return false;
        }
        while (query.next())
            for (int c = 0; c <= 4; ++c)
                rows->append(query.value(c).toInt());
        // next() gives false at an error as well as at the end; without this test a broken read
        // would pass for a short run.
        if (query.lastError().type() != QSqlError::NoError) {
            qDebug() << "error in database query execution.\r\n";
            return false;
        }
        return true;
    };
    const bool readAll =
        textruns::forRuns<QVector<qint32>>(host, textruns::cut(host, keys, 2000), read, [&](QVector<qint32>& rows) {
            // pending and current live outside this callback, since a run's last text is flushed
            // only when a later run's first row arrives, or after the last run. This needs the
            // runs handed over in ascending order.
            for (int i = 0; !full && i + 4 < rows.size(); i += 5) {
                const qint32 textNumber = rows.at(i);
                if (haveCurrent && textNumber != current)
                    flush();
                // With n = 2, the third text's first row flushes the second, finds both slots
                // taken and is dropped with all rows after it. Another slot would not fit the
                // reserved directory.
                if (pendingCount == 0 && slotsUsed >= n) { // texts added since the count
                    full = true;
                    break;
                }
                for (int c = 1; c <= 4; ++c)
                    cachefile::putInt32(pending, rows.at(i + c));
                ++pendingCount;
                current = textNumber;
                haveCurrent = true;
            }
            return true;
        });
    if (!readAll) {
        failure = QStringLiteral("%1: the rows could not be read from the database").arg(target);
        return false;
    }
    if (pendingCount)
        flush();
    if (out.failed()) {
        failure = QStringLiteral("could not write %1 (%2)").arg(target, out.error());
        host->logMessage(QLatin1String(kPlace), failure);
        return false;
    }
    // With 5 texts counted and 4 written, dir would be one slot shorter than the space reserved
    // for it, so the build is given up.
    if (slotsUsed < n) {
        failure = target + QStringLiteral(": ")
                  + QStringLiteral("%1 texts counted, %2 written; the cache is not written").arg(n).arg(slotsUsed);
        host->logMessage(QLatin1String(kPlace), failure);
        return false;
    }
    if (target != path)
        return cachefile::finishBuild(out, kMark, n, dir, cachefile::kHeaderSize + kSlotSize * n, recordSums, target,
                                      kPlace, host, &failure);
    // Readers wait while the file and its checksums are replaced, then read
    // both anew, also after a failure half-way.
    const cachefile::RecordFile::Replacing replacing = file.replacing();
    const bool finished = cachefile::finishBuild(out, kMark, n, dir, cachefile::kHeaderSize + kSlotSize * n, recordSums,
                                                 target, kPlace, host, &failure);
    // Done while `replacing` is still held, so no reader can pair the old directory with the new
    // file.
    filled.forget();
    return finished;
}

bool RelationsCache::readDirectory(const QString& file, QVector<Slot>* slotList, QString* why, int threads)
{
    cachefile::MappedDirectory mapped;
    QString reason;
    if (!cachefile::checkDirectory(file, kLayout, threads, &mapped, &reason)) {
        if (why)
            *why = reason;
        return false;
    }
    if (slotList) {
        slotList->resize(mapped.filled);
        for (qint32 i = 0; i < mapped.filled; ++i)
            (*slotList)[i] = decodeSlot(mapped.entry(i));
    }
    return true;
}

// Tells Missing from Damaged because only Damaged makes readItems rebuild the file. items is
// changed only on Found, after the checksum has matched.
RelationsCache::Read RelationsCache::readOnce(qint32 textNumber, QVector<Item>& items, int* generation) const
{
    // Held until the bytes are read, so that they come from the file the
    // slot was found in.
    const cachefile::RecordFile::Reading reading = file.reading();
    Slot found;
    quint32 recordSum = 0;
    if (!filled.find(path, textNumber, &found, &recordSum, generation))
        return Read::Missing;
    QByteArray bytes;
    if (!reading.read(found.offset, kItemSize * found.count, &bytes)) {
        qDebug() << "failed to open file for reading.\r\n";
        host->logMessage(QStringLiteral("RelationsCache"),
                         QStringLiteral("%1: the items of text %2 cannot be read").arg(path).arg(textNumber));
        return Read::Damaged;
    }
    if (checksum::crcOf(bytes) != recordSum) {
        host->logMessage(
            QStringLiteral("RelationsCache"),
            QStringLiteral("%1: the items of text %2 do not match their checksum").arg(path).arg(textNumber));
        return Read::Damaged;
    }
    items.resize(found.count);
    for (int i = 0; i < found.count; ++i) {
        const char* p = bytes.constData() + kItemSize * i;
        items[i] = {cachefile::getInt32(p), cachefile::getInt32(p + 4), cachefile::getInt32(p + 8),
                    cachefile::getInt32(p + 12)};
    }
    return Read::Found;
}

bool RelationsCache::readItems(qint32 textNumber, QVector<Item>& items) const
{
    int generation = 0;
    const Read first = readOnce(textNumber, items, &generation);
    if (first != Read::Damaged)
        return first == Read::Found;
    // Damaged items: the file is built again from the database, once for
    // every reader that met the same file, and read anew.
    RelationsCache* self = const_cast<RelationsCache*>(this);
    // readOnce has released its Reading by now. It has to: build takes file.replacing(), which
    // waits for the readers to leave and would wait forever for one held by this thread.
    if (!filled.repair(path, generation, [self]() { return self->build(self->path); }))
        return false;
    return readOnce(textNumber, items, nullptr) == Read::Found;
}

bool RelationsCache::getRanges(qint32 textNumber, qint32 indexId, qint32 entityId,
                               QList<QPair<qint32, qint32>>& ranges) const
{
    QVector<Item> items;
    if (!readItems(textNumber, items))
        return false;
    // Cleared after the read, so a failed one leaves the caller's list alone. True with an empty
    // list means the text has items, but none for this index and entity.
    ranges.clear();
    // For index 1 and entity 7, items (1,5), (1,7), (1,7), (1,9) give two ranges: the first is
    // passed over while the list is empty, the last ends the loop.
    for (const Item& item : items) {
        if (item.indexId == indexId && item.entityId == entityId)
            ranges.append(qMakePair(item.rangeStart, item.rangeEnd));
        else if (!ranges.isEmpty())
            break; // one entity's items lie together
    }
    return true;
}

bool RelationsCache::getTextRelations(qint32 textNumber, TextRelations& relations) const
{
    QVector<Item> items;
    if (!readItems(textNumber, items))
        return false;
    relations.textNumber = textNumber;
    relations.relations.clear();
    for (const Item& item : items)
        relations.relations[item.indexId].append({item.entityId, item.rangeStart, item.rangeEnd});
    return true;
}

bool RelationsCache::getTextRelations(qint32 textNumber, qint32 indexId, TextRelations& relations) const
{
    QVector<Item> items;
    if (!readItems(textNumber, items))
        return false;
    relations.textNumber = textNumber;
    relations.relations.clear();
    QList<RelationRange> group;
    for (const Item& item : items) {
        if (item.indexId == indexId)
            group.append({item.entityId, item.rangeStart, item.rangeEnd});
        else if (!group.isEmpty())
            break;
    }
    // Inserted even when empty, so relations holds an entry for indexId though the text has no
    // item of it.
    relations.relations.insert(indexId, group);
    return true;
}
