#pragma once
// The processor of the Quran verses the texts quote: terms select verses by
// surah, verse number and a run of quoted words; the answer is the texts that
// quote them. The word search runs on a phrase index of the verse parts (one
// dtRelations row of the index "verses" each), kept as "verses.ng".
#include "query/ngram/ngram.h"
#include "search/processors/entityprocessor.h"

#include <QFuture>
#include <QSqlDatabase>
#include <QString>

class IVersesHost;

class VersesProcessor : public EntityProcessor {
public:
    VersesProcessor(IProcessorHost* app, IVersesHost* host, const QString& name, qint32 entityNumber);
    ~VersesProcessor() override;

    bool backgroundLoad() override;
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& text, const Ref<MarksListInfo>& info) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title) override;
    QString getResultEntityType() override;
    // Also answers the selected verses; the answer is the term's mode (0 .. 7).
    virtual QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& verses, QString& title);

    // Writes the index file and, when the indexer lacks them, registers the
    // verse parts and their relations to texts and verses.
    bool buildVersesIndex(QSqlDatabase db, const QString& path);
    // The background job: reads the file into versesIndex.
    bool load(const QString& path);
    bool waitLoaded(const QString& where);
    // A search waits for the loading job instead of blocking in waitLoaded.
    bool readyToSearch() override { return loadFuture.isFinished(); }

    // Which conditions a term sets: surah, verse number, words.
    static int queryMode(const QueryTerm& term);

    QFuture<bool> loadFuture;
    NGram<QString> versesIndex;
    QString partsEntityName;
    QString partsTextRelationName;
    QString partsVersesRelationName;

private:
    IVersesHost* host;
};
