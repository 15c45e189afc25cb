// The application's side of the query engine and the search: the services the
// engine reaches through its interfaces, the indexer and text-record steps, the
// processor set-up and doSearch.
#include "app/hadithapplication.h"
#include "shaper/glyphs/glyphset.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QMessageBox>
#include <QtConcurrent>
#include "search/processors/text/textprocessor.h"

#include "app/applicationservices.h"
#include "app/hadithapplication_init.h"

#include "core/aside.h"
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
#include "search/processors/verses/connectionsprocessor.h"
#include "search/processors/verses/versescreators.h"
#include "search/processors/searchrunner.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"
#include "storage/cache/connectionscache.h"
#include "storage/cache/contentindexcache.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"

#include <QElapsedTimer>
#include <QFile>

#include <memory>

void LoadingStepHooks::setAllSucceeding()
{
    const Step yes = [](HadithApplication&) { return true; };
    for (Step* s : {&initZomelProcessor, &initHadithDataCache, &initRelationsCache, &initContentIndexCache,
                    &initConnectionsCache, &initIndexCaches, &loadIndexer, &loadReferences, &initializeEntityProcessors,
                    &loadManuscriptsInfo, &initFullTextSearchHelper})
        *s = yes;
}

namespace {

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
    copyNames(catalogueNames(), names);
    const CatalogueSql& s = catalogueStatements();
    queries = {
        {"referenceIds", s.referenceIds},
        {"textIds", s.textIds},
        {"chainIds", s.chainIds},
        {"personIds", s.personIds},
        {"verseIds", s.verseIds},
        {"poetryIds", s.poetryIds},
        {"referenceText", s.referenceText},
        {"chainPerson", s.chainPerson},
        {"textChain", s.textChain},
        {"textVerse", s.textVerse},
        {"textPoetry", s.textPoetry},
        {"souraVerse", s.souraVerse},
        {"textConnection", s.textConnection},
        {"connectionText", s.connectionText},
        {"textFamous", s.textFamous},
        {"qudsiTextIds", s.qudsiTextIds},
        {"contentNodeIds", s.contentNodeIds},
        {"connectionOrders", s.connectionOrders},
        {"famousTextIds", s.famousTextIds},
        {"contentText", s.contentText},
        {"entityIds", s.entityIds},
        {"textEntityRanges", s.textEntityRanges},
        {"garhPairs", s.garhPairs},
        {"garhGradeIds", s.garhGradeIds},
        {"garhCritics", s.garhCritics},
        {"garhNarrators", s.garhNarrators},
    };
}

bool HadithApplication::loadIndexer()
{
    return ::loadIndexer(*servicesObject, catalogueNames(), catalogueStatements(), indexer, indexerAhead.get());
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
    ApplicationServices* s = servicesObject;
    if (!s->textRecords.loadReferences(s, indexer, catalogueNames().text))
        return false;
    references = s->textRecords.references;
    qudsiTexts = s->textRecords.qudsiTexts;
    textCacheJob = s->textRecords.textCacheJob;
    return true;
}

bool HadithApplication::waitForTextCache(const QString& where)
{
    return servicesObject->textRecords.waitForTextCache(where);
}

TextRecord* HadithApplication::getTextRecord(qint32 textNumber)
{
    return servicesObject->textRecords.getTextRecord(textNumber);
}

qint32 HadithApplication::getTextNumber(qint32 refId, qint32 hadithNumber)
{
    return servicesObject->textRecords.getTextNumber(refId, hadithNumber);
}

bool HadithApplication::initializeEntityProcessors()
{
    // A factory handed in with the step hooks takes the place of the viewer's own.
    ApplicationServices* s = servicesObject;
    IEntityProcessorFactory* factory = stepHooks.processorFactory;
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

void HadithApplication::preloadFullText()
{
    if (fullTextJobStarted)
        return;
    fullTextJobStarted = true;
    QList<TextProcessor*> texts;
    for (const Ref<EntityProcessor>& processor : qAsConst(entityProcessors))
        if (auto* text = dynamic_cast<TextProcessor*>(processor.get()))
            texts.append(text);
    // The processors live as long as the application, which waits for its jobs.
    // The rows of a first result are drawn in calligraphy: its glyph sets are read
    // here too, not on the window's thread when the first row is painted.
    const Ref<ZomelProcessor> shaper = getZomelProcessor();
    const QFuture<bool> job = QtConcurrent::run(servicesObject->jobPool(), [this, texts, shaper]() {
        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        for (TextProcessor* text : texts)
            ok = text->loadCollections([this](int done, int total) { emit fullTextLoading(done, total); }) && ok;
        if (!shaper.isNull() && !shaper->glyphSets.isNull())
            shaper->glyphSets->setIds();
        ::logMessage(QStringLiteral("void HadithApplication::preloadFullText()"),
                     QStringLiteral("full-text dictionaries and collections loaded in %1 ms").arg(clock.elapsed()));
        return ok;
    });
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher]() {
        watcher->deleteLater();
        if (!watcher->result()) {
            // The dictionary's load moved here from the processors' step; its
            // failure ends the program as that step's would: the box, then the end.
            writeLog(QStringLiteral("[TextProcessor::ctor] Failed to initialize Full-Text search runtime"));
            writeLog(QStringLiteral("start-up step initializeEntityProcessors failed: the full-text dictionary"));
            QMessageBox box(QMessageBox::Critical, QString::fromUtf8("خطأ"), failureBoxText());
            box.exec();
            QCoreApplication::exit(-1);
            return;
        }
        emit fullTextLoaded();
    });
    watcher->setFuture(job);
    addBackgroundTask(QStringLiteral("TextProcessor::loadCollections"), job);
}

bool HadithApplication::searchMustWait(const QList<QMap<QString, QString>>& terms)
{
    // Every result row names its text from the text records, so no search
    // runs (and then paints on this thread) before their job has read them.
    bool wait = textCacheJob.isStarted() && !textCacheJob.isFinished();
    for (const QMap<QString, QString>& term : terms) {
        const Ref<EntityProcessor> processor = getEntityProcessor(term.value(QStringLiteral("_entityType")));
        if (!processor.isNull() && !processor->readyToSearch())
            wait = true;
    }
    if (wait)
        preloadFullText();
    return wait;
}

bool HadithApplication::initFullTextSearchHelper()
{
    emit progress(QStringLiteral("تجهيز أداة البحث فى النص."), 0, 100);
    // The file is loaded after the window shows; should that fail, the step
    // fails as it would have within the start-up: the box, then the end. The
    // failure comes on the loading job's thread, the box on this one.
    ftsHelper = startFtsHelper(
        this, servicesObject, [this](qint32 value, qint32 maximum) { emit progress(value, maximum); },
        [this](const QString& reason) {
            QMetaObject::invokeMethod(
                this,
                [this, reason]() {
                    writeLog(QStringLiteral(
                        "HadithApplication::initialize() failed to initialize full text search helper."));
                    writeLog(QStringLiteral("start-up step initFullTextSearchHelper failed: %1").arg(reason));
                    QMessageBox box(QMessageBox::Critical, QString::fromUtf8("خطأ"), failureBoxText());
                    box.exec();
                    QCoreApplication::exit(-1);
                },
                Qt::QueuedConnection);
        });
    return ftsHelper != nullptr;
}

IProcessorHost* HadithApplication::processorHost()
{
    return servicesObject;
}

bool HadithApplication::initIndexCaches()
{
    return ::initIndexCaches(servicesObject->indexCacheHost(), indexCaches);
}

Ref<SearchResult> HadithApplication::doSearch(QList<QMap<QString, QString>> terms, Ref<QueryResult> scope)
{
    return runSearch(*servicesObject, terms, scope);
}

Ref<SearchResult> HadithApplication::searchAside(const QList<QMap<QString, QString>>& terms,
                                                 const Ref<QueryResult>& scope)
{
    Ref<SearchResult> result;
    aside::run(&asideThreadPool, [&]() { result = doSearch(terms, scope); });
    return result;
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
    if (!cache.isNull()) {
        if (!cache->rebuild()) {
            logMessage(place, QStringLiteral("the %1 cache could not be rebuilt").arg(indexName));
            ok = false;
        }
        // Told either way: a failed cache reads itself again on its next use.
        emit indexCacheChanged(indexName);
    }
    if (!occurrencesMoved)
        return ok;

    // The text relations of the index, which searches follow from an entry to
    // its texts, are made again from dtRelations.
    const CatalogueSql& sql = catalogueStatements();
    const QString text = catalogueNames().text;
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
        const bool made = !indexer
                               ->createRelation(getDatabase(), sql.textEntityRanges.arg(indexName),
                                                QStringLiteral("TextNumber"), QStringLiteral("EntityID"),
                                                indexer->getEntity(text), indexer->getEntity(indexName), textEntity)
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
