#pragma once
// One processor for the five index kinds that mark single entities at word
// ranges of the texts: rare words, places, historical days, tribes and groups,
// names of the matn. A subclass per kind adds its constants and its
// description of the marks in a text.
#include "search/processors/entityprocessor.h"
#include "search/processors/pcse/pcsehost.h"
#include "search/processors/processorhost.h"

#include <QStringList>

#include <memory>

class PCSEProcessor : public EntityProcessor {
public:
    PCSEProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name, qint32 entityNumber,
                  qint32 indexID, const QString& idKey, const QString& entityTextRelation,
                  const QString& textEntityRelation);
    ~PCSEProcessor() override;

    bool backgroundLoad() override;
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 index, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& result, QString& title) override;
    QString getResultEntityType() override;

    // The entity's words in the text, each range with three words either side.
    HighlightedString highlightText(qint32 textNumber, qint32 entityId);

    // Fills info with the fields of every marked entity, one row per mark.
    bool fillEntitiesInfo(qint32 textNumber, const Ref<TextData>& textData, const Ref<MarksListInfo>& info,
                          const QString& table, const QString& idKey, const QStringList& fieldNames,
                          const QStringList& columnTitles);

    QStringList columnTitles;
    QStringList fieldNames;
    qint32 indexID;
    QString idKey;
    QString entityTextRelation;
    QString textEntityRelation;

protected:
    std::shared_ptr<IPcseHost> host;
};

// The passage of highlightText cut from a headWords string; exposed for the tool and the tests.
HighlightedString pcseHighlight(const QString& headWords, const QList<QPair<int, int>>& ranges);

class StrangeWordsProcessor : public PCSEProcessor {
public:
    StrangeWordsProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name,
                          qint32 entityNumber, qint32 indexID, const QString& entityTextRelation,
                          const QString& textEntityRelation);
    ~StrangeWordsProcessor() override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& textData, const Ref<MarksListInfo>& info) override;
};

class PlacesProcessor : public PCSEProcessor {
public:
    PlacesProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name, qint32 entityNumber,
                    qint32 indexID, const QString& entityTextRelation, const QString& textEntityRelation);
    ~PlacesProcessor() override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& textData, const Ref<MarksListInfo>& info) override;
};

class DatesProcessor : public PCSEProcessor {
public:
    DatesProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name, qint32 entityNumber,
                   qint32 indexID, const QString& entityTextRelation, const QString& textEntityRelation);
    ~DatesProcessor() override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& textData, const Ref<MarksListInfo>& info) override;
};

class CommunitiesProcessor : public PCSEProcessor {
public:
    CommunitiesProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name, qint32 entityNumber,
                         qint32 indexID, const QString& entityTextRelation, const QString& textEntityRelation);
    ~CommunitiesProcessor() override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& textData, const Ref<MarksListInfo>& info) override;
};

class MatenNamesProcessor : public PCSEProcessor {
public:
    MatenNamesProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name, qint32 entityNumber,
                        qint32 indexID, const QString& entityTextRelation, const QString& textEntityRelation);
    ~MatenNamesProcessor() override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& textData, const Ref<MarksListInfo>& info) override;
};

// Makes sure the indexer holds the kind's entity and both relations with the
// text entity, building what is missing from the database.
bool ensureIndexRelation(IProcessorHost* app, IPcseHost* host, const QString& name, const QString& entityIdsSql,
                         const QString& textRangesSql, const QString& entityTextRelation,
                         const QString& textEntityRelation);

// Composes the relation names, ensures the indexer data and, on success only,
// stores the names in the two out-arguments.
bool prepareIndexRelations(IProcessorHost* app, IPcseHost* host, const QString& name, const QString& entityIdsSql,
                           const QString& textRangesSql, QString& entityTextRelation, QString& textEntityRelation);

// Null when the indexer data cannot be ensured.
template <class P>
Ref<EntityProcessor> createPCSEProcessor(IProcessorHost* app, std::shared_ptr<IPcseHost> host, const QString& name,
                                         const QString& entityIdsSql, const QString& textRangesSql)
{
    QString entityTextRelation;
    QString textEntityRelation;
    if (!app || !host
        || !prepareIndexRelations(app, host.get(), name, entityIdsSql, textRangesSql, entityTextRelation,
                                  textEntityRelation))
        return Ref<EntityProcessor>();
    const Ref<Entity> entity = app->getIndexer()->getEntity(name);
    const qint32 indexID = host->getIndexID(name);
    return Ref<EntityProcessor>(
        new P(app, host, name, entity->number, indexID, entityTextRelation, textEntityRelation));
}
