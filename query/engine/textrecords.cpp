#include "query/engine/textrecords.h"

#include <QSqlQuery>
#include <QVariant>
#include <QtConcurrent>

#include <algorithm>

TextRecordCache::TextRecordCache() = default;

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
    qudsiTexts = indexer.isNull() ? Ref<QueryResult>() : indexer->createEmptyResult(textEntityName);
    textCacheJob = QtConcurrent::run(loadTextCacheItems, this);
    m_jobStarted = true;
    host->addBackgroundTask(QStringLiteral("loadTextCache"), textCacheJob);
    return true;
}

namespace {

// Sorted by key, one entry a key: of entries with the same key the one added
// last, as a map's insert keeps it.
template <typename T, typename Key> void sortKeepingLast(std::vector<T>& v, Key key)
{
    std::stable_sort(v.begin(), v.end(), [&key](const T& a, const T& b) { return key(a) < key(b); });
    size_t kept = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i + 1 < v.size() && key(v[i + 1]) == key(v[i]))
            continue;
        if (kept != i)
            v[kept] = std::move(v[i]);
        ++kept;
    }
    v.resize(kept);
    v.shrink_to_fit();
}

} // namespace

bool loadTextCacheItems(TextRecordCache* cache)
{
    QSqlDatabase db = cache->m_host->database();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("select count(*) from dtText")) && query.next()) {
        const size_t rows = size_t(qMax(0, query.value(0).toInt()));
        cache->textRecords.reserve(cache->textRecords.size() + rows);
        cache->hadithNumberIndex.reserve(cache->hadithNumberIndex.size() + rows);
    }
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
        cache->textRecords.push_back(std::move(r));
    }
    sortKeepingLast(cache->textRecords, [](const TextRecord& r) { return r.textNumber; });
    sortKeepingLast(cache->hadithNumberIndex, [](const std::pair<qint64, qint32>& e) { return e.first; });
    return true;
}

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

TextRecord* TextRecordCache::getTextRecord(qint32 textNumber)
{
    if (!waitForTextCache(QStringLiteral("TextRecord* HadithApplication::getTextRecord(qint32)")))
        return nullptr;
    const auto it = std::lower_bound(textRecords.begin(), textRecords.end(), textNumber,
                                     [](const TextRecord& r, qint32 n) { return r.textNumber < n; });
    return it != textRecords.end() && it->textNumber == textNumber ? &*it : nullptr;
}

qint32 TextRecordCache::getTextNumber(qint32 refId, qint32 hadithNumber)
{
    if (!waitForTextCache(QStringLiteral("qint32 HadithApplication::getTextNumber(qint32, qint32)")))
        return -1;
    const qint64 key = hadithKey(refId, hadithNumber);
    const auto it = std::lower_bound(hadithNumberIndex.begin(), hadithNumberIndex.end(), key,
                                     [](const std::pair<qint64, qint32>& e, qint64 k) { return e.first < k; });
    return it != hadithNumberIndex.end() && it->first == key ? it->second : -1;
}
