/*
 * Answers the host interfaces of the lower libraries, mostly by forwarding a call to the
 * application object. ApplicationHost covers the database, files, progress and jobs;
 * ApplicationServices adds texts, references and the lookups in the caches. Those caches are asked
 * for at the moment of the call, and where one is tested for null the answer is false or a null
 * handle. Two things are built here and kept: the catalogue, at its first use in the process, and
 * the processor factory, at the first request for it.
 */
#include "app/applicationservices.h"

#include "app/hadithapplication.h"
#include "core/log.h"
#include "search/processors/chains/chainscreators.h"
#include "search/processors/famous/famouscreators.h"
#include "search/processors/pcse/pcsecreators.h"
#include "search/processors/processormakers.h"
#include "search/processors/text/textcreators.h"
#include "search/processors/verses/versescreators.h"
#include "search/tables/indexkindstable.h"
#include "storage/cache/connectionscache.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"
#include "storage/cache/textdata.h"

#include <QFileInfo>

namespace {

const Catalogue& catalogue()
{
    // A function-local static is constructed at the first call, and the language makes that safe
    // when several threads arrive together. The references handed out by the functions below
    // therefore stay valid until the process ends.
    static const Catalogue c;
    return c;
}

} // namespace

const CatalogueNames& catalogueNames()
{
    return catalogue().names;
}

const CatalogueSql& catalogueStatements()
{
    return catalogue().sql;
}

// Runs inside the application's own constructor, so the pointer is only stored here and nothing is
// called on it. The lambda captures that pointer rather than this object, and runs when the memo
// needs fragments.
ApplicationServices::ApplicationServices(HadithApplication* app)
    : ApplicationHost(app), memo([app](const QString& text, int size, NoteInk ink, int perWord) {
          return app->noteFragments(text, size, ink, perWord);
      })
{
}

// Defined here and not in the header, because destroying the unique_ptr to TableProcessorFactory
// needs the complete type, which the header only declares.
ApplicationServices::~ApplicationServices() = default;

QThreadPool* ApplicationHost::jobPool()
{
    return app->jobThreads();
}

// The connection belongs to the calling thread. Qt does not allow it to be used from another one,
// so a job asks again on its own thread instead of being handed this value.
QSqlDatabase ApplicationHost::database()
{
    return app->getDatabase();
}

// Read from the step hooks at each call, so a value put there by setLoadingStepHooks() before the
// start reaches the builds.
int ApplicationHost::runLength() const
{
    return app->loadingSteps().runLength;
}

bool ApplicationHost::singlePass() const
{
    return app->loadingSteps().singlePass;
}

QString ApplicationHost::dataFile(const QString& name) const
{
    return app->dataFile(name);
}

void ApplicationHost::progress(const QString& text, qint32 value, qint32 maximum)
{
    // The signal is emitted on the calling thread, which may be a pool thread. With Qt's automatic
    // connections, a receiver living on another thread gets it through its event loop.
    emit app->progress(text, value, maximum);
}

void ApplicationHost::progress(qint32 value, qint32 maximum)
{
    emit app->progress(value, maximum);
}

void ApplicationHost::addBackgroundTask(const QString& name, const QFuture<bool>& future)
{
    app->addBackgroundTask(name, future);
}

void ApplicationHost::rebuildingDerivedFile(const QString& path)
{
    app->noteRebuilding(path);
}

void ApplicationHost::indexProgress(qint32 value)
{
    emit app->indexProgress(value);
}

Ref<EntityProcessor> ApplicationServices::entityProcessor(const QString& name) const
{
    return app->getEntityProcessor(name);
}

Ref<Indexer> ApplicationServices::getIndexer() const
{
    return app->getIndexer();
}

const CatalogueNames& ApplicationServices::names() const
{
    return catalogue().names;
}

const CatalogueSql& ApplicationServices::statements()
{
    return catalogue().sql;
}

Ref<QueryResult> ApplicationServices::qudsiTexts()
{
    return app->getQudsiTexts();
}

void ApplicationServices::logElapsedMsecs(int msecs, const QString& place, const QString& label)
{
    ::logElapsedMsecs(msecs, place, label);
}

// Uses the aliasing constructor with an empty owner: get() gives this object, but use_count() is 0
// and releasing the last copy deletes nothing.
std::shared_ptr<IAppHost> ApplicationServices::indexCacheHost()
{
    // Not owned: the caches live no longer than the application that owns this.
    return std::shared_ptr<IAppHost>(std::shared_ptr<IAppHost>(), static_cast<IAppHost*>(this));
}

QString ApplicationServices::indexKindTitle(const QString& key) const
{
    return IndexKindsTable::instance().titleOf(key);
}

qint32 ApplicationServices::getIndexID(const QString& indexName)
{
    return app->getIndexID(indexName);
}

bool ApplicationServices::getHeadWords(qint32 textNumber, QString& headWords)
{
    const Ref<HadithDataCache> cache = app->getHadithDataCache();
    return !cache.isNull() && cache->getTextData(textNumber, nullptr, &headWords, nullptr, nullptr, nullptr);
}

// The marked text goes into a local first, so the caller's list is left untouched when the lookup
// fails.
bool ApplicationServices::getHeadWordList(qint32 textNumber, QStringList& headWords)
{
    QString marked;
    if (!getHeadWords(textNumber, marked))
        return false;
    headWords = parseMarkedWords(marked);
    return true;
}

QString ApplicationServices::textEntityName()
{
    return app->entityNames().text;
}

Ref<TextConnection> ApplicationServices::textConnection(qint32 connOrder)
{
    const Ref<ConnectionsCache> c = app->getConnectionsCache();
    return c.isNull() ? Ref<TextConnection>() : c->getTextConnection(connOrder);
}

Ref<ConnectionIndex> ApplicationServices::connectionIndex(qint32 indexId)
{
    const Ref<ConnectionsCache> c = app->getConnectionsCache();
    return c.isNull() ? Ref<ConnectionIndex>() : c->getConnectionIndex(indexId);
}

bool ApplicationServices::getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges)
{
    const Ref<RelationsCache> c = app->getRelationsCache();
    return !c.isNull() && c->getRanges(textNumber, indexId, entityId, ranges);
}

Ref<TextData> ApplicationServices::getTextData(qint32 textNumber)
{
    return app->getTextData(textNumber);
}

Ref<ConnectionsCache> ApplicationServices::connectionsCache()
{
    return app->getConnectionsCache();
}

QList<int> ApplicationServices::getReferenceIds() const
{
    return app->getReferenceIds();
}

qint32 ApplicationServices::getTextNumber(qint32 refId, qint32 hadithNumber)
{
    return app->getTextNumber(refId, hadithNumber);
}

QString ApplicationServices::getTextTitle(qint32 textNumber)
{
    return app->getTextTitle(textNumber);
}

ReferenceInfo* ApplicationServices::getReference(qint32 refId) const
{
    return app->getReference(refId);
}

TextRecord* ApplicationServices::getTextRecord(qint32 textNumber)
{
    return app->getTextRecord(textNumber);
}

bool ApplicationServices::waitForTextCache(const QString& where)
{
    return app->waitForTextCache(where);
}

// For a base of "d" this looks for d.dfa, d.ind and d.tok and stops at the first one missing; a
// folder of that name does not count. True says that the files exist, not that they can be read.
bool ApplicationServices::dictionaryWithCollections(const QString& base) const
{
    // A dictionary that is not there at all stops the start as it always did;
    // only reading and checking it waits for the loading job.
    for (const char* part : {".dfa", ".ind", ".tok"})
        if (!QFileInfo(base + QLatin1String(part)).isFile())
            return false;
    return true;
}

void ApplicationServices::fatal(const QString& message)
{
    stopWithFatalMessage(*this, message);
}

// An empty result can mean a failed lookup or empty head words; a caller that must tell them apart
// uses getHeadWords().
QString ApplicationServices::getTextHeadWords(qint32 textNumber)
{
    QString headWords;
    return getHeadWords(textNumber, headWords) ? headWords : QString();
}

PreferencesFile* ApplicationServices::preferences()
{
    return app->getPreferences();
}

bool ApplicationServices::textPlace(qint32 textNumber, TextPlace& place)
{
    // An excluded text is answered like an unknown one, and place is then left as it was.
    const TextRecord* r = app->getTextRecord(textNumber);
    if (!r || r->excluded)
        return false;
    place.refId = r->refId;
    place.isHadith = r->isHadith;
    place.contentNodeId = r->contentNodeId;
    place.hadithNumber = r->hadithNumber;
    return true;
}

QString ApplicationServices::bookTitle(qint32 refId)
{
    const ReferenceInfo* book = app->getReference(refId);
    return book ? book->title : QString();
}

QStringList ApplicationServices::render(const QString& text, int size, NoteInk ink, int perWord)
{
    // On a miss the memo calls the lambda set in the constructor, which asks the application for
    // the fragments.
    return memo.render(text, size, ink, perWord);
}

IEntityProcessorFactory* ApplicationServices::processorFactory()
{
    // Later calls return the same pointer. This object keeps ownership, so callers must not delete
    // it.
    if (!factory) {
        ProcessorCreators creators;
        // Non-owning, as in indexCacheHost(): this object owns the factory, and an owning pointer
        // here would end up deleting its own owner.
        addPcseCreators(creators, std::shared_ptr<IPcseHost>(std::shared_ptr<IPcseHost>(), this));
        addFamousCreators(creators, this);
        addTextCreators(creators, this);
        addChainsCreators(creators, this);
        // Passed twice because two host parameters are wanted and this object answers both.
        addVersesCreators(creators, this, this);
        factory.reset(new TableProcessorFactory(creators));
    }
    return factory.get();
}
