#pragma once
// The fixed catalogue of entities and relations that the first start builds from
// the database, the names and statements the rest of the engine shares, and
// loading the indexer from "5.bin" or building it.
#include "core/ref.h"
#include "query/engine/indexer.h"
#include "query/engine/indexerfile.h"
#include "storage/db/apphost.h"

#include <QSqlDatabase>
#include <QString>

#include <thread>

// Entity, index and relation names, in member order. `connectionsText` stays
// empty: the connection-to-text relation is registered under the empty name.
struct CatalogueNames {
    QString references, text, chains, persons, strangeWords, dates, verses, places, communities, matenNames, poet, garh,
        duals, sacred, content, connections, famous, garhGrades, rowah, judgers;
    QString referencesText, chainsPersons, textChains, textStrangeWords, textDates, textVerses, textPlaces,
        textCommunities, textMatenNames, textPoet, souraVerse, chainsPersonsInverse, textChainsInverse,
        textStrangeWordsInverse, textDatesInverse, textVersesInverse, textPlacesInverse, textCommunitiesInverse,
        textMatenNamesInverse, textPoetInverse, souraVerseInverse, contentText, textConnections, connectionsText,
        textFamous, famousText;
};

// The shared statements. entityIds and textEntityRanges take an index name for
// %1, garhPairs a dtGarh column.
struct CatalogueSql {
    QString referenceIds, textIds, chainIds, personIds, verseIds, poetryIds, referenceText, chainPerson, textChain,
        textVerse, textPoetry, souraVerse, textConnection, connectionText, textFamous, qudsiTextIds, contentNodeIds,
        connectionOrders, famousTextIds, contentText, entityIds, textEntityRanges, garhPairs, garhGradeIds, garhCritics,
        garhNarrators;
};

void initQueries(CatalogueNames& names, CatalogueSql& sql);

// Both, filled by initQueries.
struct Catalogue {
    CatalogueNames names;
    CatalogueSql sql;
    Catalogue() { initQueries(names, sql); }
};

// What building and loading need of the application.
class ICatalogueHost : public virtual IAppHost {
public:
    virtual ~ICatalogueHost();
    // After a build: the calling thread's connection closed.
    virtual void closeDatabase();
    // Percent of the indexer build.
    virtual void indexProgress(qint32 value) = 0;
};

// Builds a new indexer into `indexer` (it replaces the earlier one at once).
// False when an entity cannot be made; a relation that fails is logged and
// leaves the indexer marked incomplete.
bool buildIndexer(ICatalogueHost& host, const CatalogueNames& names, const CatalogueSql& sql, Ref<Indexer>& indexer);

// "5.bin" read on a thread of its own while the earlier start-up steps run;
// loadIndexer takes the result. Its relations are handed to the thread that
// started the read.
class IndexerReadAhead {
public:
    IndexerReadAhead() = default;
    IndexerReadAhead(const IndexerReadAhead&) = delete;
    IndexerReadAhead& operator=(const IndexerReadAhead&) = delete;
    ~IndexerReadAhead();

    // Nothing starts when the file is missing: the build stays with the step.
    void start(const QString& path);
    // Waits for the read of `path`; false when none was started for it.
    bool take(const QString& path, Ref<Indexer>* read, IndexerFileStatus* status);

private:
    std::thread worker;
    QString path;
    Ref<Indexer> result;
    IndexerFileStatus status = IndexerFileStatus::Missing;
};

// From "5.bin" when it reads back whole, else built from the database. A read
// started ahead for the same file is taken instead of reading it again.
bool loadIndexer(ICatalogueHost& host, const CatalogueNames& names, const CatalogueSql& sql, Ref<Indexer>& indexer,
                 IndexerReadAhead* ahead = nullptr);
