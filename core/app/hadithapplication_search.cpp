// The application's side of the query engine and the search: the services the
// engine reaches through its interfaces, the indexer and text-record steps, the
// processor set-up and doSearch.
#include "core/app/hadithapplication.h"
#include "core/app/hadithapplication_init.h"

#include "core/log.h"
#include "query/engine/catalogue.h"
#include "query/engine/indexerfile.h"
#include "query/engine/textrecords.h"
#include "query/editable/editableindexhost.h"
#include "query/ngram/indexcaches.h"
#include "search/completion/ftshelper.h"
#include "search/processors/chains/chainscreators.h"
#include "search/processors/chains/chainshost.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/famous/famouscreators.h"
#include "search/processors/famous/famoushost.h"
#include "search/processors/pcse/pcsecreators.h"
#include "search/processors/processorhost.h"
#include "search/processors/processormakers.h"
#include "search/processors/processorsetup.h"
#include "search/processors/text/textcreators.h"
#include "search/processors/text/textprocessorhost.h"
#include "search/processors/verses/applicationverseshost.h"
#include "search/processors/verses/connectionsprocessor.h"
#include "search/processors/verses/versescreators.h"
#include "search/processors/searchrunner.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"
#include "storage/cache/connectionscache.h"
#include "storage/cache/contentindexcache.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"

#include <QFile>

#include <memory>

void LoadingStepHooks::setAllSucceeding()
{
    const Step yes = [](HadithApplication&) { return true; };
    for (Step* s : {&initZomelProcessor, &initHadithDataCache, &initRelationsCache, &initContentIndexCache,
                    &initConnectionsCache, &initIndexCaches, &loadIndexer, &loadReferences,
                    &initializeEntityProcessors, &loadManuscriptsInfo, &initFullTextSearchHelper})
        *s = yes;
}

LoadingStepHooks& loadingStepHooks()
{
    static LoadingStepHooks hooks;
    return hooks;
}

namespace {

struct Catalogue {
    CatalogueNames names;
    CatalogueSql sql;
    Catalogue() { initQueries(names, sql); }
};

const Catalogue& catalogue()
{
    static const Catalogue c;
    return c;
}

// What the engine reaches of the application; a child of it, so it lives as
// long as the application and goes after the jobs have been waited for.
class ApplicationServices : public QObject,
                            public ICatalogueHost,
                            public ITextRecordHost,
                            public IProcessorHost,
                            public IProcessorSetupHost,
                            public IFamousHost,
                            public IChainsHost,
                            public IEditableIndexHost,
                            public ApplicationTextServices<HadithApplication> {
public:
    explicit ApplicationServices(HadithApplication* app)
        : QObject(app), ApplicationTextServices<HadithApplication>(app), app(app)
    {
        setObjectName(QStringLiteral("ApplicationServices"));
        setEditableIndexHost(this);
    }
    ~ApplicationServices() override
    {
        if (editableIndexHost() == this)
            setEditableIndexHost(nullptr);
    }

    // ICatalogueHost / ITextRecordHost
    QSqlDatabase database() override { return app->getDatabase(); }
    void closeDatabase() override { app->getDatabase().close(); }
    QString dataFile(const QString& name) const override { return app->dataFile(name); }
    void indexProgress(qint32 value) override { emit app->indexProgress(value); }
    void progress(const QString& text, qint32 value, qint32 maximum) override
    {
        emit app->progress(text, value, maximum);
    }
    void writeLog(const QString& line) override { ::writeLog(line); }
    void addBackgroundTask(const QString& name, const QFuture<bool>& future) override
    {
        app->addBackgroundTask(name, future);
    }
    void logMessage(const QString& where, const QString& message) override { ::logMessage(where, message); }

    // IProcessorHost
    Ref<EntityProcessor> entityProcessor(const QString& name) const override { return app->getEntityProcessor(name); }
    Ref<Indexer> getIndexer() const override { return app->getIndexer(); }

    // IProcessorSetupHost
    IProcessorHost* processorHost() override { return this; }
    Ref<Indexer> indexer() override { return app->getIndexer(); }
    const CatalogueNames& names() override { return catalogue().names; }
    const CatalogueSql& statements() override { return catalogue().sql; }
    Ref<QueryResult> qudsiTexts() override { return app->getQudsiTexts(); }
    void logElapsedMsecs(int msecs, const QString& place, const QString& label) override
    {
        ::logElapsedMsecs(msecs, place, label);
    }

    // IChainsHost (addBackgroundTask and logMessage above serve it too)
    QString dataPath() const override { return app->dataPath(); }
    QSqlDatabase chainsDatabase() override { return app->getDatabase(); }
    Ref<TextConnection> textConnection(qint32 connOrder) override
    {
        const Ref<ConnectionsCache> c = app->getConnectionsCache();
        return c.isNull() ? Ref<TextConnection>() : c->getTextConnection(connOrder);
    }
    Ref<ConnectionIndex> connectionIndex(qint32 indexId) override
    {
        const Ref<ConnectionsCache> c = app->getConnectionsCache();
        return c.isNull() ? Ref<ConnectionIndex>() : c->getConnectionIndex(indexId);
    }
    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges) override
    {
        const Ref<RelationsCache> c = app->getRelationsCache();
        return !c.isNull() && c->getRanges(textNumber, indexId, entityId, ranges);
    }

    // IEditableIndexHost; getTextTitle serves the text processors too
    QString getTextTitle(qint32 textNumber) override { return app->getTextTitle(textNumber); }
    QSqlDatabase getDatabase(bool* isOpen) override
    {
        QSqlDatabase db = app->getDatabase();
        if (isOpen)
            *isOpen = db.isOpen();
        return db;
    }
    QString getTextHeadWords(qint32 textNumber) override
    {
        const Ref<HadithDataCache> cache = app->getHadithDataCache();
        QString headWords;
        if (cache.isNull() || !cache->getTextData(textNumber, nullptr, &headWords, nullptr, nullptr, nullptr))
            return QString();
        return headWords;
    }

    // IFamousHost
    std::shared_ptr<IIndexCacheHost> indexCacheHost() override
    {
        return std::make_shared<ApplicationIndexCacheHost<HadithApplication>>(app);
    }
    const CatalogueNames& names() const override { return catalogue().names; }
    QString indexKindTitle(const QString& key) const override { return IndexKindsTable::instance().titleOf(key); }

    // The viewer's processor classes, each reaching the application through
    // the host interface its group defines.
    IEntityProcessorFactory* processorFactory()
    {
        if (!factory) {
            ProcessorCreators creators;
            addPcseCreators(creators, std::make_shared<PcseApplicationHost<HadithApplication>>(app));
            addFamousCreators(creators);
            addTextCreators(creators);
            addChainsCreators(creators);
            addVersesCreators(
                creators, [this](IProcessorHost*) -> IVersesHost* { return &versesHost; },
                [this](IProcessorHost*) -> IConnectionsHost* { return &versesHost; });
            factory.reset(new TableProcessorFactory(creators));
        }
        return factory.get();
    }

    HadithApplication* app;
    TextRecordCache textRecords;
    std::unique_ptr<TableProcessorFactory> factory;
    ApplicationVersesHost<HadithApplication> versesHost{app};
};

ApplicationServices* services(HadithApplication* app)
{
    auto* s = app->findChild<ApplicationServices*>(QStringLiteral("ApplicationServices"), Qt::FindDirectChildrenOnly);
    return s ? s : new ApplicationServices(app);
}

void copyNames(const CatalogueNames& c, EntityNames& n)
{
    n.references = c.references, n.text = c.text, n.chains = c.chains, n.persons = c.persons;
    n.strangeWords = c.strangeWords, n.dates = c.dates, n.verses = c.verses, n.places = c.places;
    n.communities = c.communities, n.matenNames = c.matenNames, n.poet = c.poet, n.garh = c.garh;
    n.duals = c.duals, n.sacred = c.sacred, n.content = c.content, n.connections = c.connections;
    n.famous = c.famous, n.garhGrades = c.garhGrades, n.rowah = c.rowah, n.judgers = c.judgers;
    n.referencesText = c.referencesText, n.chainsPersons = c.chainsPersons, n.textChains = c.textChains;
    n.textStrangeWords = c.textStrangeWords, n.textDates = c.textDates, n.textVerses = c.textVerses;
    n.textPlaces = c.textPlaces, n.textCommunities = c.textCommunities, n.textMatenNames = c.textMatenNames;
    n.textPoet = c.textPoet, n.souraVerse = c.souraVerse, n.chainsPersonsInverse = c.chainsPersonsInverse;
    n.textChainsInverse = c.textChainsInverse, n.textStrangeWordsInverse = c.textStrangeWordsInverse;
    n.textDatesInverse = c.textDatesInverse, n.textVersesInverse = c.textVersesInverse;
    n.textPlacesInverse = c.textPlacesInverse, n.textCommunitiesInverse = c.textCommunitiesInverse;
    n.textMatenNamesInverse = c.textMatenNamesInverse, n.textPoetInverse = c.textPoetInverse;
    n.souraVerseInverse = c.souraVerseInverse, n.contentText = c.contentText;
    n.textConnections = c.textConnections, n.connectionOrderText = c.connectionsText;
    n.textFamous = c.textFamous, n.famousText = c.famousText;
}

} // namespace

void HadithApplication::initQueries()
{
    // Made here, on the GUI thread, before any loading job can look it up.
    services(this);
    const Catalogue& c = catalogue();
    copyNames(c.names, names);
    const CatalogueSql& s = c.sql;
    queries = {
        {"referenceIds", s.referenceIds}, {"textIds", s.textIds}, {"chainIds", s.chainIds},
        {"personIds", s.personIds}, {"verseIds", s.verseIds}, {"poetryIds", s.poetryIds},
        {"referenceText", s.referenceText}, {"chainPerson", s.chainPerson}, {"textChain", s.textChain},
        {"textVerse", s.textVerse}, {"textPoetry", s.textPoetry}, {"souraVerse", s.souraVerse},
        {"textConnection", s.textConnection}, {"connectionText", s.connectionText}, {"textFamous", s.textFamous},
        {"qudsiTextIds", s.qudsiTextIds}, {"contentNodeIds", s.contentNodeIds},
        {"connectionOrders", s.connectionOrders}, {"famousTextIds", s.famousTextIds},
        {"contentText", s.contentText}, {"entityIds", s.entityIds}, {"textEntityRanges", s.textEntityRanges},
        {"garhPairs", s.garhPairs}, {"garhGradeIds", s.garhGradeIds}, {"garhCritics", s.garhCritics},
        {"garhNarrators", s.garhNarrators},
    };
}

bool HadithApplication::loadIndexer()
{
    return ::loadIndexer(*services(this), catalogue().names, catalogue().sql, indexer);
}

bool HadithApplication::readIndexerFile(const QString& fileName)
{
    if (!QFile::exists(fileName))
        return false;
    IndexerFileStatus status;
    Ref<Indexer> read = ::readIndexerFile(fileName, &status);
    if (status == IndexerFileStatus::Unreadable)
        return !indexer.isNull();
    indexer = read;
    return !indexer.isNull();
}

bool HadithApplication::saveIndexer(const QString& fileName)
{
    if (!::saveIndexerFile(indexer, fileName)) {
        ::writeLog(QStringLiteral("Failed to open file to save indexer.\r\nfileName: %1").arg(fileName));
        return false;
    }
    return true;
}

bool HadithApplication::loadReferences()
{
    ApplicationServices* s = services(this);
    if (!s->textRecords.loadReferences(s, indexer, catalogue().names.text))
        return false;
    references = s->textRecords.references;
    qudsiTexts = s->textRecords.qudsiTexts;
    textCacheJob = s->textRecords.textCacheJob;
    return true;
}

bool HadithApplication::waitTextCache(const QString& where)
{
    return services(this)->textRecords.waitTextCache(where);
}

TextRecord* HadithApplication::getTextRecord(qint32 textNumber)
{
    return services(this)->textRecords.getTextRecord(textNumber);
}

qint32 HadithApplication::getTextNumber(qint32 refId, qint32 hadithNumber)
{
    return services(this)->textRecords.getTextNumber(refId, hadithNumber);
}

bool HadithApplication::initializeEntityProcessors()
{
    // A factory set from outside (the start-up tests) takes the place of the viewer's own.
    ApplicationServices* s = services(this);
    IEntityProcessorFactory* factory = entityProcessorFactory();
    return ::initializeEntityProcessors(*s, factory ? factory : s->processorFactory(), entityProcessors);
}

Ref<TextChains> HadithApplication::getTextChains(qint32 textNumber)
{
    auto* chains = dynamic_cast<ChainsProcessor*>(getEntityProcessor(names.chains).get());
    return chains ? chains->getTextChains(textNumber) : Ref<TextChains>();
}

Ref<TextConnectionsTable> HadithApplication::getTextConnections(qint32 textNumber)
{
    return ::getTextConnections(getEntityProcessor(names.connections), textNumber);
}

bool HadithApplication::initFullTextSearchHelper()
{
    ftsHelper = startFtsHelper(this, std::make_unique<ApplicationFtsHost<HadithApplication>>(this),
                               [this](qint32 value, qint32 maximum) { emit progress(value, maximum); });
    return ftsHelper != nullptr;
}

IProcessorHost* HadithApplication::processorHost()
{
    return services(this);
}

Ref<SearchResult> HadithApplication::doSearch(QList<QMap<QString, QString> > terms, Ref<QueryResult> scope)
{
    return runSearch(*services(this), terms, scope,
                     [](const QString& where, const QString& message) { ::logMessage(where, message); });
}

QList<int> HadithApplication::expandContentNodes(QList<int> nodeIds)
{
    const Ref<ContentIndexCache> cache = contentIndexCache;
    return ::expandContentNodes(nodeIds, [&cache](int id, int* firstChild, int* nextSibling) {
        const Ref<ContentIndexNode> node = cache.isNull() ? Ref<ContentIndexNode>() : cache->getNode(id);
        if (node.isNull())
            return false;
        *firstChild = node->firstChild;
        *nextSibling = node->nextSibling;
        return true;
    });
}

bool HadithApplication::refreshEditedIndex(const QString& indexName, bool occurrencesMoved)
{
    const QString place = QStringLiteral("bool HadithApplication::refreshEditedIndex(const QString&, bool)");
    bool ok = true;
    // The names that the panels resolve.
    const Ref<IndexCache> cache = indexCaches.value(indexName);
    if (!cache.isNull() && !cache->rebuild()) {
        logMessage(place, QStringLiteral("the %1 cache could not be rebuilt").arg(indexName));
        ok = false;
    }
    if (!occurrencesMoved)
        return ok;

    // The text relations of the index, which searches follow from an entry to
    // its texts, are made again from dtRelations.
    const CatalogueSql& sql = catalogue().sql;
    const QString text = catalogue().names.text;
    const QString textEntity = text + QLatin1Char('-') + indexName;
    const QString entityText = indexName + QLatin1Char('-') + text;
    // Without the entity no processor has made relations of this index yet;
    // the one that does will read them from the database.
    if (!indexer.isNull() && !indexer->getEntity(indexName).isNull()) {
        for (const QString& name : {entityText, textEntity}) {
            const Ref<Relation> old = indexer->getRelation(name);
            if (!old.isNull())
                indexer->removeRelation(old);
        }
        const bool made =
            !indexer->createRelation(getDatabase(), sql.textEntityRanges.arg(indexName), QStringLiteral("TextNumber"),
                                     QStringLiteral("EntityID"), indexer->getEntity(text),
                                     indexer->getEntity(indexName), textEntity)
                 .isNull()
            && !indexer->createInverse(textEntity, entityText).isNull();
        const QString indexerFile = dataFile(QStringLiteral("5.bin"));
        if (!made || !indexer->isComplete() || !saveIndexer(indexerFile)) {
            // A file that still holds the old relations would bring them back
            // at the next start; without it the start builds them again.
            QFile::remove(indexerFile);
            logMessage(place, QStringLiteral("the indexer relations of %1 could not be rebuilt").arg(indexName));
            ok = false;
        }
    }

    // The per-text ranges that mark an entry in a text.
    QFile::remove(dataFile(QStringLiteral("4.bin")));
    if (!initRelationsCache())
        ok = false;
    return ok;
}
