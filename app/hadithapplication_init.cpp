// The twelve timed loading steps of initialize(), with their progress reports
// and timing lines, and the indexer save at the end.
#include "app/hadithapplication.h"
#include "app/applicationservices.h"
#include "app/hadithapplication_init.h"
#include "app/buildsahead.h"
#include "storage/cache/buildahead.h"

#include "core/checksumfile.h"
#include "core/log.h"
#include "query/engine/catalogue.h"
#include "query/engine/indexer.h"
#include "query/engine/relation.h"
#include "storage/cache/contentindexcache.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"
#include "query/ngram/indexcaches.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/processorsetup.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

using Step = LoadingStepHooks::Step;

Step orDefault(const Step& hook, const Step& builtIn)
{
    return hook ? hook : builtIn;
}

// A file built ahead for a step that never took it goes, as if the steps
// had stopped before building it.
void removeBuilt(const QString& path)
{
    checksum::removeSums(path);
    QFile::remove(path);
}

} // namespace

// The index caches and the indexer, built ahead; 2.bin and 4.bin are built
// ahead by their caches made for the reads ahead.
struct FirstStartBuilds {
    std::shared_ptr<AheadHost> cachesHost;
    BuildAhead caches;
    QMap<QString, Ref<IndexCache>> builtCaches;
    QStringList newCacheFiles; // missing when the build started
    bool cachesTaken = false;

    std::shared_ptr<AheadHost> indexerHost;
    BuildAhead indexer;
    Ref<Indexer> builtIndexer;
    bool prefetchSkipped = false; // the processors step is replaced

    BuildAhead chains; // "chains.ng", for the processors step
    QString newChainsFile;
    bool chainsTaken = false;

    ~FirstStartBuilds()
    {
        caches.wait();
        indexer.wait();
        chains.wait();
        if (!cachesTaken)
            for (const QString& path : qAsConst(newCacheFiles))
                removeBuilt(path);
        if (!chainsTaken && !newChainsFile.isEmpty())
            removeBuilt(newChainsFile);
    }
    // A failed build leaves no file: the step builds it again in its turn and
    // fails there as it would have.
    void takeChains()
    {
        chains.take();
        chainsTaken = true;
    }
    bool takeCaches(QMap<QString, Ref<IndexCache>>& out)
    {
        const bool ok = caches.take([this]() { cachesHost->sendKept(); });
        cachesHost->passOn();
        out = builtCaches;
        cachesTaken = true;
        return ok;
    }
    bool takeIndexer(Ref<Indexer>& out)
    {
        const bool ok = indexer.take([this]() { indexerHost->sendKept(); });
        indexerHost->passOn();
        out = builtIndexer;
        return ok;
    }
};

void HadithApplication::startBuildsAhead()
{
    // Only missing files are built ahead, and only for the real steps; a
    // damaged file is still built by its own step, in its turn. Each of these
    // builds reads only the database and writes only its own files.
    const LoadingStepHooks& hooks = stepHooks;
    if (!servicesObject->threadSafe() || servicesObject->singlePass())
        return;
    auto builds = std::make_shared<FirstStartBuilds>();
    if (!hooks.initHadithDataCache)
        hadithDataCacheAhead->buildAhead();
    if (!hooks.initRelationsCache)
        relationsCacheAhead->buildAhead();
    if (!hooks.initIndexCaches) {
        auto host = std::make_shared<AheadHost>(this);
        for (const Ref<IndexCache>& cache : createIndexCaches(host)) {
            const QString path = dataFile(cache->getName() + QStringLiteral(".ng"));
            if (!QFileInfo::exists(path))
                builds->newCacheFiles.append(path);
        }
        if (!builds->newCacheFiles.isEmpty()) {
            builds->cachesHost = host;
            FirstStartBuilds* b = builds.get();
            b->caches.start([b]() { return ::initIndexCaches(b->cachesHost, b->builtCaches); });
        }
    }
    if (!hooks.loadIndexer && !QFileInfo::exists(dataFile(QStringLiteral("5.bin")))) {
        builds->indexerHost = std::make_shared<AheadHost>(this);
        builds->prefetchSkipped = bool(hooks.initializeEntityProcessors);
        FirstStartBuilds* b = builds.get();
        QThread* owner = QThread::currentThread();
        b->indexer.start([b, owner]() {
            // The processors step's reads of what the indexer lacks (none of
            // it is the indexer's own) run beside the indexer's build, so its
            // longest statement is not followed by theirs; that step takes
            // them from the indexer.
            auto connection = [host = b->indexerHost.get()]() { return host->database(); };
            Ref<Indexer> processorReads(new Indexer());
            BuildAhead sideReads;
            if (!b->prefetchSkipped)
                sideReads.start([&]() {
                    processorReads->prefetch(
                        connection, processorPrefetch(*processorReads, catalogueNames(), catalogueStatements()), true);
                    return true;
                });
            const bool ok = ::loadIndexer(*b->indexerHost, catalogueNames(), catalogueStatements(), b->builtIndexer);
            sideReads.wait();
            if (ok && !b->builtIndexer.isNull() && !b->prefetchSkipped) {
                const QList<IndexerStatement> wanted =
                    processorPrefetch(*b->builtIndexer, catalogueNames(), catalogueStatements());
                b->builtIndexer->takePrefetched(*processorReads, wanted);
                b->builtIndexer->prefetch(connection, wanted, true); // what failed beside it, if anything
            }
            if (!b->builtIndexer.isNull())
                for (const Ref<Relation>& r : qAsConst(b->builtIndexer->relations))
                    r->moveToThread(owner);
            return ok;
        });
    }
    const QString chainsPath = dataFile(QStringLiteral("chains.ng"));
    if (!hooks.initializeEntityProcessors && !hooks.processorFactory && !QFileInfo::exists(chainsPath)) {
        builds->newChainsFile = chainsPath;
        ApplicationServices* host = servicesObject;
        builds->chains.start(
            [host, chainsPath]() { return ChainsProcessor::buildChainsIndex(host, host->database(), chainsPath); });
    }
    buildsAhead = builds;
}

void HadithApplication::startReadsAhead()
{
    // Only reads of existing files go ahead; a file that fails its check is
    // built by its own step, in its turn, as before.
    hadithDataCacheAhead = Ref<HadithDataCache>(new HadithDataCache(servicesObject, dataFile(QStringLiteral("2.bin"))));
    hadithDataCacheAhead->checkAhead();
    relationsCacheAhead = Ref<RelationsCache>(new RelationsCache(servicesObject, dataFile(QStringLiteral("4.bin"))));
    relationsCacheAhead->checkAhead();
    contentIndexCacheAhead = Ref<ContentIndexCache>(new ContentIndexCache(servicesObject));
    contentIndexCacheAhead->loadAhead();
    indexerAhead = std::make_shared<IndexerReadAhead>();
    indexerAhead->start(dataFile(QStringLiteral("5.bin")));
}

bool HadithApplication::runLoadingSteps()
{
    const LoadingStepHooks& hooks = stepHooks;
    const QString place = QLatin1String(initializePlace);
    const QString setup = setupText();

    const QDateTime overall = QDateTime::currentDateTime();
    startReadsAhead();
    const QString dataPath = dataFile(QStringLiteral("2.bin")), relationsPath = dataFile(QStringLiteral("4.bin"));
    const bool dataMissing = !QFileInfo::exists(dataPath), relationsMissing = !QFileInfo::exists(relationsPath);
    startBuildsAhead();
    // Whatever a step did not take is waited for here, on every way out,
    // so no read or build ahead outlives the steps (a failed step ends the
    // program); what was built for a step that never came goes.
    struct Finish {
        HadithApplication& a;
        bool dataMissing, relationsMissing;
        ~Finish()
        {
            const bool dataLeft = !a.hadithDataCacheAhead.isNull(), relationsLeft = !a.relationsCacheAhead.isNull();
            const QString dataPath = dataLeft ? a.hadithDataCacheAhead->filePath() : QString();
            const QString relationsPath = relationsLeft ? a.relationsCacheAhead->filePath() : QString();
            a.hadithDataCacheAhead = Ref<HadithDataCache>();
            a.relationsCacheAhead = Ref<RelationsCache>();
            a.contentIndexCacheAhead = Ref<ContentIndexCache>();
            a.indexerAhead.reset();
            a.buildsAhead.reset();
            if (dataLeft && dataMissing)
                removeBuilt(dataPath);
            if (relationsLeft && relationsMissing)
                removeBuilt(relationsPath);
        }
    } finish{*this, dataMissing, relationsMissing};
    QDateTime stepStart = overall;
    emit progress(setup, 0, 12);
    stepStart = QDateTime::currentDateTime();

    const Step zomel = orDefault(hooks.initZomelProcessor, [](HadithApplication& a) { return a.initZomelProcessor(); });
    if (!zomel(*this))
        return false;
    logElapsedSecs(place, stepStart, QStringLiteral("Zomel processor initialization"));
    emit progress(setup, 1, 12);

    initQueries();
    emit progress(setup, 2, 12);
    stepStart = QDateTime::currentDateTime();

    bool contentIndexAhead = false;
    struct Row {
        int n;
        Step step;
        const char* label;
    };
    const Row rows[] = {
        {3, orDefault(hooks.initHadithDataCache, [](HadithApplication& a) { return a.initHadithDataCache(); }),
         "Hadith data cache initialization"},
        {4, orDefault(hooks.initRelationsCache, [](HadithApplication& a) { return a.initRelationsCache(); }),
         "Relations cache initialization"},
        {5,
         orDefault(hooks.initContentIndexCache,
                   [&contentIndexAhead](HadithApplication& a) {
                       // Only the window reads the table of contents: a load
                       // begun ahead goes on beside the steps after this one
                       // and is taken after the last of them.
                       contentIndexAhead = !a.contentIndexCacheAhead.isNull();
                       return contentIndexAhead || a.initContentIndexCache();
                   }),
         "ContentIndex cache initialization"},
        {6, orDefault(hooks.initConnectionsCache, [](HadithApplication& a) { return a.initConnectionsCache(); }),
         "Connections cache initialization"},
        {7,
         orDefault(hooks.initIndexCaches,
                   [](HadithApplication& a) {
                       FirstStartBuilds* b = a.buildsAhead.get();
                       return b && b->caches.started() ? b->takeCaches(a.indexCaches) : a.initIndexCaches();
                   }),
         "Indices cache initialization"},
        {8,
         orDefault(hooks.loadIndexer,
                   [](HadithApplication& a) {
                       FirstStartBuilds* b = a.buildsAhead.get();
                       return b && b->indexer.started() ? b->takeIndexer(a.indexer) : a.loadIndexer();
                   }),
         "Indexer initialization"},
        {9, orDefault(hooks.loadReferences, [](HadithApplication& a) { return a.loadReferences(); }),
         "Text cache initialization"},
        {10,
         orDefault(hooks.initializeEntityProcessors,
                   [](HadithApplication& a) {
                       if (FirstStartBuilds* b = a.buildsAhead.get())
                           b->takeChains();
                       return a.initializeEntityProcessors();
                   }),
         "Entity processors initialization"},
    };
    for (const Row& row : rows) {
        if (!row.step(*this)) {
            if (row.n == 10)
                logMessage(place, QStringLiteral("failed to initialize entity prrocessors."));
            return false;
        }
        logElapsedSecs(place, stepStart, QLatin1String(row.label));
        stepStart = QDateTime::currentDateTime();
        emit progress(setup, row.n, 12);
    }

    const Step manuscriptsStep =
        orDefault(hooks.loadManuscriptsInfo, [](HadithApplication& a) { return a.loadManuscriptsInfo(); });
    if (!manuscriptsStep(*this)) {
        writeLog(
            QStringLiteral("HadithApplication::initialize() failed to load manuscripts information from database."));
        return false;
    }
    logElapsedSecs(place, stepStart, QStringLiteral("Manuscripts information loading"));
    stepStart = QDateTime::currentDateTime();
    emit progress(openingText(), 11, 12);

    const Step helper =
        orDefault(hooks.initFullTextSearchHelper, [](HadithApplication& a) { return a.initFullTextSearchHelper(); });
    if (!helper(*this))
        return false;
    logElapsedSecs(place, stepStart, QStringLiteral("Full text search helper initialization."));
    if (contentIndexAhead && !initContentIndexCache())
        return false;
    emit progress(openingText(), 12, 12);

    if (!indexer.isNull() && indexer->isModified()) {
        // A build that lost a relation serves this run; the next start builds again.
        if (indexer->isComplete())
            saveIndexer(dataFile(QStringLiteral("5.bin")));
        else
            logMessage(place, QStringLiteral("the indexer is incomplete and is not saved"));
    }
    logElapsedSecs(place, overall, QStringLiteral("Over all initialization"));
    return true;
}
