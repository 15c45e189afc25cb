#pragma once
// Full-text query terms: the texts whose words match, a two-column result
// (hit snippet, location), snippet cells and the word ranges of each row's hits.
#include "query/engine/catalogue.h"
#include "search/fts/rtsearch.h"
#include "search/processors/entityprocessor.h"

#include <QVector>
#include <QList>
#include <QPair>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ITextProcessorHost;

class TextProcessor : public EntityProcessor {
public:
    // Loads the dictionary; the collection of each book of the kind's folder is
    // loaded at the first use of engine().
    // `engine` (owned) replaces the built-in engine; null makes one.
    TextProcessor(IProcessorHost* app, ITextProcessorHost* host, const QString& name, qint32 entityNumber,
                  IRTSearch* engine = nullptr);
    ~TextProcessor() override;

    bool backgroundLoad() override { return true; }
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& result, QString& title) override;
    QString getResultEntityType() override;

    // Position of the cached entry whose term map equals `term`, or -1.
    int findCachedParameters(const QueryTerm& term) const;
    // The hit snippet of one text: at most five highlighted runs with context.
    HighlightedString getHitText(qint32 textNumber, SSearchParameters* params);

    static int termFlags(const QueryTerm& term);

    struct CachedParameters {
        QueryTerm term;
        SSearchParameters* params;
    };
    QVector<CachedParameters> parameterCache;
    // The engine with every book's collection loaded (from any thread).
    IRTSearch* engine();
    // Loads the collections (and the dictionary, when the host leaves it to
    // them), telling `loaded` after each book (on the loading thread). False
    // when the dictionary does not load; called with `loaded`, the caller then
    // ends the program, without it the host's fatal() does.
    bool loadCollections(const std::function<void(int done, int total)>& loaded);
    // True once every collection is loaded (from any thread).
    bool collectionsLoaded() const { return collectionsReady.load(); }
    bool readyToSearch() override { return collectionsLoaded(); }
    std::unique_ptr<IRTSearch> rts; // the dictionary alone until engine() is called
    QString dataFolder;             // the data folder's "collections"

protected:
    // The term's hits (by this processor's query) inside the restriction, with
    // its caption and answer; null when there are none. Ends the program when
    // the query left no cached parameters for the term.
    Ref<QueryResult> restrictedHits(const QueryTerm& term, const Ref<QueryResult>& restriction, QString& title,
                                    QVariant& answer);
    // The marks of every word of the text's record; false when the engine has
    // no record for the text (the caller stops the program).
    bool wordMarks(qint32 textNumber, SSearchParameters* params, QVector<int>& wordIds, QVector<int>& marks);

    ITextProcessorHost* host;

private:
    QList<QPair<int, QString>> pendingCollections; // book, collection base
    std::once_flag collectionsOnce;
    std::atomic<bool> collectionsReady{false};
    QString pendingDictionary; // loaded with the collections
    bool dictionaryFailed = false;
};
