#pragma once
// The back-end of the chains of narrators: finds the chains that hold given
// narrators (anywhere, or as one run in order), the texts that carry them, and
// shows each chain as one line per narrator. Keeps "chains.ng" (the chains by
// narrator sequence) and "persons.map" (person names) in the data folder.
#include "core/array.h"
#include "core/ref.h"
#include "query/engine/catalogue.h"
#include "query/ngram/ngram.h"
#include "search/processors/entityprocessor.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IChainsHost;

struct ChainQuery {
    bool consequent = false;
    QList<int> persons;
    QString key; // order + "//" + the chain text as typed
};

// The chains of one text as lists of narrator names, in chain order.
struct TextChains {
    explicit TextChains(qint32 textNumber) : textNumber(textNumber) {}
    qint32 textNumber;
    QList<QStringList> chains;
    QList<int> unused;
};

class ChainsProcessor : public EntityProcessor {
public:
    ChainsProcessor(IProcessorHost* app, IChainsHost* services, const CatalogueNames& names, qint32 entityNumber);
    ~ChainsProcessor() override;

    bool backgroundLoad() override;
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override;
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override;
    QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override;
    QVariant query(const QueryTerm& term, Ref<QueryResult>& result, QString& title) override;
    QString getResultEntityType() override;
    virtual QVariant query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& chains, QString& title);

    bool load(const QString& chainsPath, const QString& personsPath, bool skipChains, bool skipPersons);
    bool waitLoaded(const QString& where);
    // A search waits for the loading job instead of blocking in waitLoaded.
    bool readyToSearch() override { return loadFuture.isFinished(); }
    Ref<TextChains> getTextChains(qint32 textNumber);
    static Array<Array<int>> chainMarks(const ChainQuery& query, const Array<int>& persons, const QStringList& names);
    bool buildChainsIndex(QSqlDatabase db, const QString& path) { return buildChainsIndex(services, db, path); }
    // Writes "chains.ng" from the database; a first start builds it ahead of the processors' step.
    static bool buildChainsIndex(IChainsHost* services, QSqlDatabase db, const QString& path);
    bool buildPersonsMap(QSqlDatabase db, const QString& path);

    // Reads what buildPersonsMap wrote; false for a file that is cut or damaged.
    static bool readPersonsMap(QDataStream& in, QMap<int, QString>& names);

    QFuture<bool> loadFuture;
    NGram<int> chainsIndex;
    QMap<int, QString> personNames;       // written only before and by the load job
    QMap<QString, ChainQuery> queryCache; // written by the search thread, read by the painting one
    QMutex queryCacheLock;

private:
    QString personName(int id) const { return personNames.value(id); }

    IChainsHost* services;
    QString textName, chainsPersons, chainsPersonsInverse, textChains, textChainsInverse, textConnections,
        connectionsText;
};
