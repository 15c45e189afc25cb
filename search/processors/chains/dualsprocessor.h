#pragma once
// The back-end of narrator pairs: for one person, his masters (the narrator
// after him in a chain) and his students (the narrator before him), with the
// texts of those chains. Works on the indexer's chain relations and the chains
// processor's person names; keeps nothing of its own.
#include "query/engine/catalogue.h"
#include "search/processors/entityprocessor.h"

#include <QVector>

class ChainsProcessor;

class DualsProcessor : public EntityProcessor {
public:
    DualsProcessor(IProcessorHost* app, const CatalogueNames& names, qint32 entityNumber);
    ~DualsProcessor() override;

    bool backgroundLoad() override;
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title) override;
    QString getResultEntityType() override;

    // Pair lists hold (partner, text) flat; scope is a text result or null.
    QVariant queryDuals(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& chains,
                        QVector<int>& masterPairs, QVector<int>& studentPairs, QString& title,
                        const Ref<QueryResult>& scope);
    void collectPairs(qint32 person, bool asMaster, bool asStudent, const Array<int>& personChains,
                      Ref<QueryResult>& chains, QVector<int>& masterPairs, QVector<int>& studentPairs,
                      const Ref<QueryResult>& scope);

    // Pairs by their partners' places in the persons entity, then by their texts'
    // places in the text entity; userData is a PairOrder.
    struct PairOrder {
        const Entity* persons;
        const Entity* texts;
    };
    static int comparePairs(void* userData, const void* a, const void* b);

private:
    ChainsProcessor* chainsProcessor() const;

    QString textName, chainsName, personsName, chainsPersons, chainsPersonsInverse, textChains, textChainsInverse;
};
