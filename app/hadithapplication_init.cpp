// The twelve timed loading steps of initialize(), with their progress reports
// and timing lines, and the indexer save at the end.
#include "app/hadithapplication.h"
#include "app/applicationservices.h"
#include "app/hadithapplication_init.h"

#include "core/log.h"
#include "query/engine/catalogue.h"
#include "query/engine/indexer.h"
#include "storage/cache/contentindexcache.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"
#include "query/ngram/indexcaches.h"

#include <QDateTime>

namespace {

using Step = LoadingStepHooks::Step;

Step orDefault(const Step& hook, const Step& builtIn)
{
    return hook ? hook : builtIn;
}

} // namespace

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
    // Whatever a step did not take is waited for here, on every way out,
    // so no read ahead outlives the steps (a failed step ends the program).
    struct Finish {
        HadithApplication& a;
        ~Finish()
        {
            a.hadithDataCacheAhead = Ref<HadithDataCache>();
            a.relationsCacheAhead = Ref<RelationsCache>();
            a.contentIndexCacheAhead = Ref<ContentIndexCache>();
            a.indexerAhead.reset();
        }
    } finish{*this};
    QDateTime stepStart = overall;
    emit progress(setup, 0, 12);
    stepStart = QDateTime::currentDateTime();

    const Step zomel =
        orDefault(hooks.initZomelProcessor, [](HadithApplication& a) { return a.initZomelProcessor(); });
    if (!zomel(*this))
        return false;
    logElapsedSecs(place, stepStart, QStringLiteral("Zomel processor initialization"));
    emit progress(setup, 1, 12);

    initQueries();
    emit progress(setup, 2, 12);
    stepStart = QDateTime::currentDateTime();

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
        {5, orDefault(hooks.initContentIndexCache, [](HadithApplication& a) { return a.initContentIndexCache(); }),
         "ContentIndex cache initialization"},
        {6, orDefault(hooks.initConnectionsCache, [](HadithApplication& a) { return a.initConnectionsCache(); }),
         "Connections cache initialization"},
        {7, orDefault(hooks.initIndexCaches,
                      [](HadithApplication& a) { return a.initIndexCaches(); }),
         "Indices cache initialization"},
        {8, orDefault(hooks.loadIndexer, [](HadithApplication& a) { return a.loadIndexer(); }),
         "Indexer initialization"},
        {9, orDefault(hooks.loadReferences, [](HadithApplication& a) { return a.loadReferences(); }),
         "Text cache initialization"},
        {10, orDefault(hooks.initializeEntityProcessors,
                       [](HadithApplication& a) { return a.initializeEntityProcessors(); }),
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
        writeLog(QStringLiteral(
            "HadithApplication::initialize() failed to load manuscripts information from database."));
        return false;
    }
    logElapsedSecs(place, stepStart, QStringLiteral("Manuscripts information loading"));
    stepStart = QDateTime::currentDateTime();
    emit progress(openingText(), 11, 12);

    const Step helper = orDefault(hooks.initFullTextSearchHelper,
                                  [](HadithApplication& a) { return a.initFullTextSearchHelper(); });
    if (!helper(*this))
        return false;
    logElapsedSecs(place, stepStart, QStringLiteral("Full text search helper initialization."));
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
