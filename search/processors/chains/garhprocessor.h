#pragma once
// The back-end of narrator criticism: statements (critic, narrator, grade)
// marked in texts. Queries by grade, narrator or critic; builds the indexer's
// statement entities and relations the first time they are missing.
#include "query/engine/catalogue.h"
#include "search/processors/entityprocessor.h"

#include <QSqlDatabase>
#include <QStringList>

class ChainsProcessor;
class IChainsHost;

class GarhProcessor : public EntityProcessor {
public:
    // The eight relation names in the order of `relationNames`.
    struct Relations {
        QString garhText, textGarh, garhGrade, garhJudger, garhRawy, gradeGarh, judgerGarh, rawyGarh;
    };

    GarhProcessor(IProcessorHost* app, IChainsHost* services, const CatalogueNames& names, const QString& name,
                  qint32 entityNumber, const Relations& relations, qint32 indexID);
    ~GarhProcessor() override;

    static Relations relationNames(const QString& name, const QString& textName);

    bool backgroundLoad() override;
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& text, const Ref<MarksListInfo>& info) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 index, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title) override;
    QString getResultEntityType() override;

    // Answers the query kind: 1 grade, 2 narrator, 3 critic, 0 nothing queried.
    QVariant queryStatements(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& statements,
                             QString& title);

    const Relations relations;
    const qint32 indexID;

private:
    ChainsProcessor* chainsProcessor() const;
    // The first column of the first row of `sql` with `id` bound; false when no row.
    bool selectById(const QString& sql, int id, QVariantList& row) const;

    IChainsHost* services;
    QString textName, chainsName;
};

// Null when the index has no id or the indexer data cannot be built. The
// statements, in order: entity ids, text-entity ranges, grade ids, critics,
// narrators, and the garh pairs for grade, critic and narrator.
Ref<EntityProcessor> createGarhProcessor(IProcessorHost* app, IChainsHost* services, const CatalogueNames& names,
                                         const QString& name, const QString& entityIdsSql,
                                         const QString& textRelationSql, const QString& gradesSql,
                                         const QString& judgersSql, const QString& narratorsSql,
                                         const QString& gradePairsSql, const QString& judgerPairsSql,
                                         const QString& narratorPairsSql);
