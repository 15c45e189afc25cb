#pragma once
// The named hadiths: texts known under a subject. A term's subject words are
// looked up as a phrase in a word cache of the subjects; the answer is the texts.
#include "core/ref.h"
#include "query/ngram/indexcache.h"
#include "search/processors/entityprocessor.h"
#include "search/processors/famous/famoushost.h"

class FamousProcessor : public EntityProcessor {
public:
    FamousProcessor(IProcessorHost* app, const QString& name, qint32 entityNumber, IFamousHost* famousHost);
    ~FamousProcessor() override;

    bool backgroundLoad() override;
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    bool getEntitiesInfo(qint32 textNumber, const Ref<TextData>& text, const Ref<MarksListInfo>& info) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& result, QString& title) override;
    QString getResultEntityType() override;
    // Texts and the famous ids found; a term without "subject" leaves all three unchanged.
    virtual QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& famous, QString& title);

    Ref<IndexCache> famousCache;

private:
    IFamousHost* famousHost;
};
