#include "storage/cache/relationscache.h"

#include "core/log.h"
#include "storage/cache/cachefile.h"
#include "storage/cache/cachehost.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {
const qint64 kSlotSize = 12;
const qint64 kItemSize = 16;
const char* const kPlace = "bool RelationsCache::build(const QString&)";
} // namespace

RelationsCache::RelationsCache(ICacheHost* host, const QString& path) : host(host), path(path) {}

RelationsCache::~RelationsCache() = default;

bool RelationsCache::open()
{
    if (QFileInfo::exists(path)) {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return false;
        probe.close();
        QString why;
        QVector<Slot> read;
        if (readDirectory(path, &read, &why)) {
            // Kept for the look-ups, so the file is not read twice.
            QMutexLocker lock(&directoryLock);
            filled = read;
            directoryRead = directoryValid = true;
            return true;
        }
        logMessage(QStringLiteral("bool RelationsCache::open()"),
                   QStringLiteral("%1 is damaged (%2); building it again").arg(path, why));
    }
    return build(path);
}

bool RelationsCache::build(const QString& target)
{
    cachefile::Writer out(target);
    if (!out.open()) {
        qDebug() << "failed to open destination file for writing.\r\n";
        return false;
    }
    bool opened = false;
    QSqlDatabase db = host ? host->cacheDatabase(&opened) : QSqlDatabase();
    if (!opened) {
        qDebug() << "failed to open database connection.\r\n";
        return false;
    }
    QSqlQuery count(db);
    count.exec(QStringLiteral("select count(*) from dtRelations where TextNumber in (select TextNumber from dtText)"));
    if (count.lastError().type() != QSqlError::NoError) {
        qDebug() << "error in database query execution.\r\n";
        return false;
    }
    if (!count.next())
        return false;
    const qint32 n = count.value(0).toInt();
    count.finish();
    if (n <= 0) {
        qDebug() << "nothing to export; table is empty.\r\n";
        return false;
    }
    // The same filter as the count: rows of texts outside dtText would take
    // slots that the count did not reserve.
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("select TextNumber, IndexID, EntityID, RangeStart, RangeEnd from dtRelations "
                                  "where TextNumber in (select TextNumber from dtText) "
                                  "order by TextNumber, IndexID, EntityID, RangeStart, RangeEnd"))) {
        qDebug() << "error in database query execution.\r\n";
        return false;
    }

    out.writeInt32(n);
    out.write(QByteArray(int(kSlotSize * n), '\0'));
    QByteArray dir;
    dir.reserve(int(kSlotSize * n));
    QByteArray pending;
    qint32 pendingCount = 0;
    qint32 current = 0;
    bool haveCurrent = false;
    qint32 slotsUsed = 0;
    qint64 written = 0;
    auto flush = [&]() {
        cachefile::putInt32(dir, current);
        cachefile::putInt32(dir, qint32(out.position()));
        cachefile::putInt32(dir, pendingCount);
        ++slotsUsed;
        out.write(pending);
        pending.clear();
        pendingCount = 0;
    };
    while (rows.next()) {
        const qint32 textNumber = rows.value(0).toInt();
        if (haveCurrent && textNumber != current)
            flush();
        if (written >= n) // rows added since the count
            break;
        for (int c = 1; c <= 4; ++c)
            cachefile::putInt32(pending, rows.value(c).toInt());
        ++pendingCount;
        ++written;
        current = textNumber;
        haveCurrent = true;
    }
    if (rows.lastError().type() != QSqlError::NoError) {
        qDebug() << "error in database query execution.\r\n";
        return false;
    }
    if (pendingCount)
        flush();
    if (written < n || out.position() > 0x7fffffff) {
        logMessage(QLatin1String(kPlace),
                   QStringLiteral("%1 rows counted, %2 written; the cache is not written").arg(n).arg(written));
        return false;
    }
    out.writeAt(4, dir);
    if (!out.commit()) {
        logMessage(QLatin1String(kPlace), QStringLiteral("could not write %1").arg(target));
        return false;
    }
    if (target == path) {
        QMutexLocker lock(&directoryLock);
        directoryRead = false;
    }
    return true;
}

bool RelationsCache::readDirectory(const QString& file, QVector<Slot>* slotList, QString* why)
{
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be opened"));
    const qint64 size = f.size();
    const QByteArray head = f.read(4);
    if (head.size() != 4)
        return refuse(QStringLiteral("no slot count"));
    const qint32 n = cachefile::getInt32(head.constData());
    if (n <= 0 || 4 + kSlotSize * n > size)
        return refuse(QStringLiteral("slot count %1 does not fit %2 bytes").arg(n).arg(size));
    const QByteArray raw = f.read(kSlotSize * n);
    if (raw.size() != kSlotSize * n)
        return refuse(QStringLiteral("short directory"));
    QVector<Slot> list;
    qint64 expected = 4 + kSlotSize * n;
    bool ended = false;
    for (qint32 i = 0; i < n; ++i) {
        const char* p = raw.constData() + kSlotSize * i;
        const Slot s{cachefile::getInt32(p), cachefile::getInt32(p + 4), cachefile::getInt32(p + 8)};
        // A zero text number after the first slot ends the filled part.
        if (!ended && i > 0 && s.textNumber == 0)
            ended = true;
        if (ended) {
            if (s.textNumber || s.offset || s.count)
                return refuse(QStringLiteral("slot %1 past the end is not empty").arg(i));
            continue;
        }
        if (i > 0 && s.textNumber <= list.last().textNumber)
            return refuse(QStringLiteral("text numbers out of order at slot %1").arg(i));
        if (s.offset != expected || s.count < 1 || s.count > n)
            return refuse(QStringLiteral("items out of place at slot %1").arg(i));
        expected += kItemSize * s.count;
        list.append(s);
    }
    if (expected != size)
        return refuse(QStringLiteral("the items end at %1 in a file of %2 bytes").arg(expected).arg(size));
    if (slotList)
        *slotList = list;
    return true;
}

bool RelationsCache::ensureDirectory() const
{
    QMutexLocker lock(&directoryLock);
    if (!directoryRead) {
        if (!QFileInfo::exists(path)) {
            qDebug() << "failed to open file for reading.\r\n";
            return false;
        }
        QString why;
        directoryValid = readDirectory(path, &filled, &why);
        directoryRead = true;
        if (!directoryValid)
            logMessage(QStringLiteral("RelationsCache"), QStringLiteral("%1 refused: %2").arg(path, why));
    }
    return directoryValid;
}

bool RelationsCache::readItems(qint32 textNumber, QVector<Item>& items) const
{
    if (!ensureDirectory())
        return false;
    auto it = std::lower_bound(filled.constBegin(), filled.constEnd(), textNumber,
                               [](const Slot& s, qint32 n) { return s.textNumber < n; });
    if (it == filled.constEnd() || it->textNumber != textNumber)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qDebug() << "failed to open file for reading.\r\n";
        return false;
    }
    const qint64 length = kItemSize * it->count;
    if (!f.seek(it->offset))
        return false;
    const QByteArray bytes = f.read(length);
    if (bytes.size() != length)
        return false;
    items.resize(it->count);
    for (int i = 0; i < it->count; ++i) {
        const char* p = bytes.constData() + kItemSize * i;
        items[i] = {cachefile::getInt32(p), cachefile::getInt32(p + 4), cachefile::getInt32(p + 8),
                    cachefile::getInt32(p + 12)};
    }
    return true;
}

bool RelationsCache::getRanges(qint32 textNumber, qint32 indexId, qint32 entityId,
                               QList<QPair<qint32, qint32>>& ranges) const
{
    QVector<Item> items;
    if (!readItems(textNumber, items))
        return false;
    ranges.clear();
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
    relations.relations.insert(indexId, group);
    return true;
}
