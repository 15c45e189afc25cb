#pragma once
// Facts about every text by its text number, the reverse look-up from a book and
// hadith number, the books themselves, and the set of sacred texts. The text
// table is read by a background job so that start-up does not wait for it.
#include "core/ref.h"
#include "query/engine/indexer.h"
#include "query/engine/queryresult.h"
#include "storage/db/apphost.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <utility>
#include <vector>

class TextRecord {
public:
    qint32 refId = 0;
    qint32 textNumber = 0;
    qint32 isHadith = 0;
    qint32 contentNodeId = 0;
    qint32 cnOrderNumber = 0;
    qint32 hadithNumber = 0;
    qint32 nextText = 0;
    qint32 prevText = 0;
    bool isQodsi = false;
    bool excluded = false; // beside isQodsi: a million records take 8 bytes less each
    QString spareText;
};

class ReferenceInfo {
public:
    qint32 refId = 0;
    QString title;
    QString accessName;
};

class TextRecordCache {
public:
    TextRecordCache();
    ~TextRecordCache();
    TextRecordCache(const TextRecordCache&) = delete;
    TextRecordCache& operator=(const TextRecordCache&) = delete;

    // Reads the books, makes the empty sacred-text result over `textEntityName`
    // and starts the text job; does not wait for it.
    bool loadReferences(IAppHost* host, const Ref<Indexer>& indexer, const QString& textEntityName);

    // Waits for a running job; a failed job is logged under `where`.
    bool waitForTextCache(const QString& where);

    TextRecord* getTextRecord(qint32 textNumber);
    qint32 getTextNumber(qint32 refId, qint32 hadithNumber);
    ReferenceInfo* getReference(qint32 refId) const { return references.value(refId).get(); }
    QList<int> getReferenceIds() const { return references.keys(); }

    // Book and hadith number as one 64-bit key, so no two pairs collide.
    static qint64 hadithKey(qint32 refId, qint32 hadithNumber) { return (qint64(refId) << 32) | quint32(hadithNumber); }

    QMap<qint32, Ref<ReferenceInfo>> references;
    // One record a text, ascending by text number (a text read twice keeps
    // the later record): a million texts in a few dozen megabytes.
    std::vector<TextRecord> textRecords;
    // (hadithKey, text number), ascending by key, a key read twice keeping the later text.
    std::vector<std::pair<qint64, qint32>> hadithNumberIndex;
    Ref<QueryResult> qudsiTexts;
    QFuture<bool> textCacheJob;

private:
    friend bool loadTextCacheItems(TextRecordCache* cache);
    IAppHost* m_host = nullptr;
    bool m_jobStarted = false;
};

// The job's body: one pass over dtText.
bool loadTextCacheItems(TextRecordCache* cache);
