/*
 * Reads the books at once on the calling thread and the text table in a background job, which
 * fills two vectors and then sorts them by key. Look-ups by text number or by book and hadith
 * number go through waitForTextCache first, because the vectors are unordered and still growing
 * until the job ends. Code that reads those vectors or the sacred-text set directly has to wait in
 * the same way.
 */
#include "query/engine/textrecords.h"

#include "core/keyedvector.h"

#include <QSqlQuery>
#include <QVariant>
#include <QtConcurrent>

namespace {
// Sorting and searching must use the same key function, or a search would run over an order it
// does not expect.
qint32 textNumberOf(const TextRecord& r)
{
    return r.textNumber;
}
qint64 hadithKeyOf(const std::pair<qint64, qint32>& e)
{
    return e.first;
}
} // namespace

TextRecordCache::TextRecordCache() = default;

// The job writes through a raw pointer to this object, so the members must outlive it.
TextRecordCache::~TextRecordCache()
{
    if (m_jobStarted)
        textCacheJob.waitForFinished();
}

bool TextRecordCache::loadReferences(IAppHost* host, const Ref<Indexer>& indexer, const QString& textEntityName)
{
    // One job at a time writes the maps.
    if (m_jobStarted)
        textCacheJob.waitForFinished();
    m_host = host;
    QSqlDatabase db = host->database();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("Select REFID, RefTitle, REFAccessName from dtReferences")))
        return false;
    while (query.next()) {
        Ref<ReferenceInfo> info(new ReferenceInfo);
        info->refId = query.value(0).toInt();
        info->title = query.value(1).toString();
        info->accessName = query.value(2).toString();
        references.insert(info->refId, info);
    }
    // Made before the job starts, because the job adds to it. Without an indexer it stays null and
    // the job leaves the set out.
    qudsiTexts = indexer.isNull() ? Ref<QueryResult>() : indexer->createEmptyResult(textEntityName);
    textCacheJob = QtConcurrent::run(host->jobPool(), loadTextCacheItems, this);
    m_jobStarted = true;
    host->addBackgroundTask(QStringLiteral("loadTextCache"), textCacheJob);
    return true;
}

bool loadTextCacheItems(TextRecordCache* cache)
{
    // A Qt database connection belongs to the thread that opened it, so the job asks the host
    // again from its own thread.
    QSqlDatabase db = cache->m_host->database();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The count only sizes the reservation; if it fails, loading goes on and the vectors grow as
    // needed. Existing sizes are added because a repeated load appends to what is there.
    if (query.exec(QStringLiteral("select count(*) from dtText")) && query.next()) {
        const size_t rows = size_t(qMax(0, query.value(0).toInt()));
        cache->textRecords.reserve(cache->textRecords.size() + rows);
        cache->hadithNumberIndex.reserve(cache->hadithNumberIndex.size() + rows);
    }
    // Ends the count statement so the same query object can run the next one.
    query.finish();
    if (!query.exec(QStringLiteral("Select TextNumber, REFID, IsHadith, ContentNodeID, CNOrderNumber, CachedHNUM, "
                                   "next, prev, isQodsi from dtText")))
        return false;
    while (query.next()) {
        TextRecord r;
        r.textNumber = query.value(0).toInt();
        r.refId = query.value(1).toInt();
        r.isHadith = query.value(2).toInt();
        r.contentNodeId = query.value(3).toInt();
        r.cnOrderNumber = query.value(4).toInt();
        r.hadithNumber = query.value(5).toInt();
        r.nextText = query.value(6).toInt();
        r.prevText = query.value(7).toInt();
        r.isQodsi = query.value(8).toInt() == 1;
        cache->hadithNumberIndex.emplace_back(TextRecordCache::hadithKey(r.refId, r.hadithNumber), r.textNumber);
        if (r.isQodsi && !cache->qudsiTexts.isNull())
            cache->qudsiTexts->add(r.textNumber);
        // Moved in last, after the index and the set have taken what they need from the record.
        cache->textRecords.push_back(std::move(r));
    }
    // Both sorts belong to the job, so a finished load leaves the vectors ready for searching. Of
    // entries with equal keys the one appended later stays, which lets a repeated load replace
    // older records.
    keyed::sortKeepingLast(cache->textRecords, textNumberOf);
    keyed::sortKeepingLast(cache->hadithNumberIndex, hadithKeyOf);
    return true;
}

// Blocks the calling thread while the job runs, and returns false at once when no load was ever
// started.
bool TextRecordCache::waitForTextCache(const QString& where)
{
    if (!m_jobStarted)
        return false;
    if (textCacheJob.isFinished())
        return true;
    textCacheJob.waitForFinished();
    const bool ok = textCacheJob.result();
    if (!ok && m_host)
        m_host->logMessage(where, QStringLiteral("loadTextCacheItems returned false"));
    return ok;
}

// The pointer leads into the vector itself, so it must not be kept across another loadReferences,
// which appends and sorts again.
TextRecord* TextRecordCache::getTextRecord(qint32 textNumber)
{
    if (!waitForTextCache(QStringLiteral("TextRecord* HadithApplication::getTextRecord(qint32)")))
        return nullptr;
    return keyed::find(textRecords, textNumberOf, textNumber);
}

// Gives -1 for a pair that is not in the index. Book 2 with hadith 5 is searched as 2 * 2^32 + 5 =
// 8589934597.
qint32 TextRecordCache::getTextNumber(qint32 refId, qint32 hadithNumber)
{
    if (!waitForTextCache(QStringLiteral("qint32 HadithApplication::getTextNumber(qint32, qint32)")))
        return -1;
    const auto* entry = keyed::find(hadithNumberIndex, hadithKeyOf, hadithKey(refId, hadithNumber));
    return entry ? entry->second : -1;
}
