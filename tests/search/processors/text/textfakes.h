/*
 * Stands in for the search engine and the application host, so that text processor tests run on
 * data held in memory. A test fills the public containers first; the engine then answers searches,
 * marks and word lookups from them, and the host serves records, references and text data from its
 * maps. Record indexes are positions in one list shared by the books, so a lookup by index also
 * checks the book. The engine logs its set-up and query calls, the host counts waits for the
 * cache, and a fatal error becomes an exception.
 */
#pragma once
// An engine whose books, records, words and marks the test sets, and an
// application host over a small indexer with text records and titles.
#include "storage/cache/textdata.h"
#include "query/engine/indexer.h"
#include "query/engine/textrecords.h"
#include "search/fts/rtsearch.h"
#include "search/processors/processorhost.h"
#include "search/processors/text/textprocessorhost.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <stdexcept>

// What the host's fatal() throws, so a test can see the program would stop.
struct FatalStop : std::runtime_error {
    explicit FatalStop(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

class FakeEngine : public IRTSearch {
public:
    // One word per position: wordIds and marks run in parallel and need the same length, because
    // GetHitMarks copies both but returns only the size of wordIds.
    struct Record {
        qint32 collection;
        qint32 recordId;
        QVector<int> wordIds;
        QVector<int> marks;
    };

    bool initOk = true;
    QSet<int> loadableBooks;    // AddCollection succeeds for these
    QMap<int, QList<int>> hits; // per book: record indexes found
    QSet<int> failingSearch;    // Search answers false for these books
    QVector<Record> records;    // record index = position
    QMap<int, QString> words;   // word id -> word; absent = error
    bool wordIdsOk = true;
    QStringList calls; // Initialize / AddCollection / GetWordIDs with their arguments

    bool IsInitialized() override { return initOk; }
    // The call is logged before the answer, so a failed start leaves a trace too. IsInitialized
    // reads the same flag and is therefore true even before this has run.
    bool Initialize(QString base) override
    {
        calls << "init " + base;
        return initOk;
    }
    QString GetRecordText(qint32, quint32) override { return QString(); }
    // Both outputs may be null, so a caller can ask for the length first and then pass buffers of
    // at least that many ints. A record of another book gives 0, as an index past the end does.
    int GetHitMarks(qint32 collection, SSearchParameters*, quint32 recordIndex, int* wordIds, int* marks) override
    {
        if (int(recordIndex) >= records.size() || records[recordIndex].collection != collection)
            return 0;
        const Record& r = records[recordIndex];
        if (wordIds)
            std::memcpy(wordIds, r.wordIds.constData(), sizeof(int) * r.wordIds.size());
        if (marks)
            std::memcpy(marks, r.marks.constData(), sizeof(int) * r.marks.size());
        return r.wordIds.size();
    }
    bool GetWordIDs(QString query, SSearchParameters* params) override
    {
        calls << QStringLiteral("words %1 flags %2").arg(query).arg(params->flags);
        // Set even when wordIdsOk makes the call fail, and always to one term, however many words
        // the query has.
        params->termCount = 1;
        return wordIdsOk;
    }
    QList<qint32> GetRecordIDs(qint32) override { return {}; }
    bool Search(qint32 collection, SSearchParameters*, quint32** out, int* count) override
    {
        if (failingSearch.contains(collection) || !loadableBooks.contains(collection))
            return false;
        // A book without an entry in hits still succeeds, with a count of 0. One element is
        // allocated even then, since malloc(0) may return null. Nothing here keeps the pointer, so
        // the caller has to release it with free().
        const QList<int> found = hits.value(collection);
        *count = found.size();
        *out = static_cast<quint32*>(std::malloc(sizeof(quint32) * std::max(1, int(found.size()))));
        for (int i = 0; i < found.size(); ++i)
            (*out)[i] = quint32(found[i]);
        return true;
    }
    int GetWordString(QString* out, quint32 wordId) override
    {
        if (!words.contains(int(wordId)))
            return -1;
        *out = words.value(int(wordId));
        return out->length();
    }
    // An unknown id gives 0 here, not the -1 of GetWordString.
    int GetWordLength(quint32 wordId) override { return words.value(int(wordId)).length(); }
    bool GetRecordID(qint32 collection, qint32 recordIndex, qint32* recordId) override
    {
        if (recordIndex < 0 || recordIndex >= records.size() || records[recordIndex].collection != collection)
            return false;
        *recordId = records[recordIndex].recordId;
        return true;
    }
    // Takes the first record with this id, whatever its book, so ids repeated across books hide
    // the later records.
    bool GetInternalRecordID(qint32 recordId, qint32* recordIndex) override
    {
        for (int i = 0; i < records.size(); ++i)
            if (records[i].recordId == recordId) {
                *recordIndex = i;
                return true;
            }
        return false;
    }
    // Only the log remembers the call. Search looks at loadableBooks itself and does not need the
    // book to have been added.
    bool AddCollection(qint32 collection, QString base) override
    {
        calls << QStringLiteral("book %1 %2").arg(collection).arg(base);
        return loadableBooks.contains(collection);
    }

    // A record of words "w<first>".. with the given positions marked.
    int addRecord(qint32 collection, qint32 recordId, int length, QList<int> marked)
    {
        Record r{collection, recordId, QVector<int>(length), QVector<int>(length)};
        // Ids start again at 1000 for each record, so records share their words: length 3 with
        // position 1 marked gives ids 1000, 1001, 1002 and marks 0, 1, 0. A word the test has
        // already set under such an id is kept.
        for (int i = 0; i < length; ++i) {
            r.wordIds[i] = 1000 + i;
            if (!words.contains(1000 + i))
                words.insert(1000 + i, QStringLiteral("w%1").arg(i));
        }
        // Positions count from 0 and must be below length.
        for (int m : marked)
            r.marks[m] = 1;
        records << r;
        // This is the record index to put into hits.
        return records.size() - 1;
    }
};

class FakeTextHost : public IProcessorHost, public ITextProcessorHost {
public:
    bool dictionaryLater = false;
    bool dictionaryWithCollections(const QString&) const override { return dictionaryLater; }
    FakeTextHost()
    {
        // Texts 1 to 40 are known to the indexer from the start, but have no record until addText
        // is called for them.
        indexer = Ref<Indexer>(new Indexer);
        QVector<int> texts;
        for (int t = 1; t <= 40; ++t)
            texts << t;
        indexer->addEntity(QStringLiteral("text"), Array<int>(texts));
        indexer->addEntity(QStringLiteral("content"), Array<int>(QVector<int>{500, 501, 502, 503}));
        for (int refId : {1, 2}) {
            Ref<ReferenceInfo> ref(new ReferenceInfo);
            ref->refId = refId;
            ref->accessName = refId == 1 ? QStringLiteral("bukhari") : QStringLiteral("muslim");
            references.insert(refId, ref);
        }
    }

    // IProcessorHost
    Ref<EntityProcessor> entityProcessor(const QString&) const override { return Ref<EntityProcessor>(); }
    Ref<Indexer> getIndexer() const override { return indexer; }

    // ITextProcessorHost
    QSqlDatabase database() override { return QSqlDatabase(); } // the text processors read no SQL
    QString dataPath() const { return QStringLiteral("/data"); }
    QString dataFile(const QString& name) const override { return dataPath() + QLatin1Char('/') + name; }
    QList<int> getReferenceIds() const override { return references.keys(); }
    ReferenceInfo* getReference(qint32 refId) const override { return references.value(refId).get(); }
    TextRecord* getTextRecord(qint32 textNumber) override { return records.value(textNumber).get(); }
    QString getTextTitle(qint32 textNumber) override { return QStringLiteral("title %1").arg(textNumber); }
    Ref<TextData> getTextData(qint32 textNumber) override { return textData.value(textNumber); }
    QString indexKindTitle(const QString& kind) const override
    {
        return kind == QLatin1String("text") ? QStringLiteral("المتون") : QString();
    }
    bool waitForTextCache(const QString&) override
    {
        // The wait is counted before onWait runs, so the callback sees the new count; it can fill
        // textData as a finished load would.
        ++waits;
        if (onWait)
            onWait();
        return true;
    }
    // Throwing keeps the caller from running on past the fatal error.
    void fatal(const QString& message) override { throw FatalStop(message); }

    // A second call with the same number replaces the record.
    void addText(qint32 textNumber, qint32 refId, qint32 node = 0)
    {
        Ref<TextRecord> r(new TextRecord);
        r->textNumber = textNumber;
        r->refId = refId;
        r->contentNodeId = node;
        records.insert(textNumber, r);
    }

    Ref<Indexer> indexer;
    QMap<qint32, Ref<ReferenceInfo>> references;
    QMap<qint32, Ref<TextRecord>> records;
    QMap<qint32, Ref<TextData>> textData;
    int waits = 0;
    std::function<void()> onWait;
};
