#pragma once
// The viewer's application object: owns everything loaded for the run (caches,
// indexer, processors, preferences, controller client, background jobs). The
// window libraries above it borrow from it through HadithApplication::instance();
// the libraries below reach it only through the host interfaces that its
// ApplicationServices implements.
//
// The loading steps, the text accessors, the search and the database live in
// their own files next to this one (hadithapplication_*.cpp), written with the
// subsystems they reach; handles to their types need only a forward declaration.
#include "app/basicapplication.h"
#include "app/hadithapplication_init.h"
#include "client/controllerclient.h"
#include "core/ref.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

class QNetworkReply;
class PreferencesFile;
class ZomelProcessor;
class QColor;
class ContentIndexCache;
class Indexer;
class EntityProcessor;
class TextRecord;
class ReferenceInfo;
class ConnectionsCache;
class HadithDataCache;
class RelationsCache;
class IndexCache;
class FTSHelper;
struct TextChains;
struct TextConnectionsTable;
class QueryResult;
class SearchResult;
class IProcessorHost;
class ApplicationServices;
class TextData;
struct TextRelations;
struct TextMarginalia;
enum class NoteInk;
struct ManuscriptsInfo;
namespace zvn {
class Database;
}

// Entity and relation names set by initQueries; code reads these fields, never
// literals. `connectionOrderText` is the relation from connection orders to
// texts, registered under the empty name.
struct EntityNames {
    QString references, text, chains, persons, strangeWords, dates, verses, places, communities, matenNames, poet, garh,
        duals, sacred, content, connections, famous, garhGrades, rowah, judgers, referencesText, chainsPersons,
        textChains, textStrangeWords, textDates, textVerses, textPlaces, textCommunities, textMatenNames, textPoet,
        souraVerse, chainsPersonsInverse, textChainsInverse, textStrangeWordsInverse, textDatesInverse,
        textVersesInverse, textPlacesInverse, textCommunitiesInverse, textMatenNamesInverse, textPoetInverse,
        souraVerseInverse, contentText, textConnections, connectionOrderText, textFamous, famousText;
};

// "%1 took %2 secs" / "%1 took %2 msecs" under `place`.
void logElapsedSecs(const QString& place, const QDateTime& start, const QString& label);
void logElapsedMsecs(int msecs, const QString& place, const QString& label);

// The text without the harakat U+064B..U+0652.
QString removeDiacritics(const QString& text);

class HadithApplication : public BasicApplication, public ControllerClientHost {
    Q_OBJECT
public:
    HadithApplication(int& argc, char** argv);
    ~HadithApplication() override;

    // Null until initialize has passed the controller check.
    static HadithApplication* instance();

    // Runs the start-up steps; ok turns false only when the controller check fails.
    bool initialize(bool& ok);

    // Untimed steps.
    bool readVersionFile();
    bool initializeSettings();
    bool checkDatabase();

    // The twelve timed loading steps with their progress reports; provided by
    // hadithapplication_init.cpp.
    bool runLoadingSteps();
    // Replacements of the loading steps, taken by the next initialize().
    void setLoadingStepHooks(const LoadingStepHooks& hooks) { stepHooks = hooks; }
    const LoadingStepHooks& loadingSteps() const { return stepHooks; }

    // Query engine steps, text records and the search (hadithapplication_init.cpp,
    // hadithapplication_search.cpp).
    void initQueries();
    bool loadIndexer();
    bool loadReferences();
    bool initializeEntityProcessors();
    bool initFullTextSearchHelper();
    bool initZomelProcessor();
    // HTML fragments of the text's glyph images: one per word with perWord 1, else one.
    QStringList renderTextHtml(const QString& text, int size, const QColor& colour, int perWord);
    // The words of a marginal note: glyph images once the shaper has loaded,
    // escaped text until then.
    QStringList noteFragments(const QString& text, int size, NoteInk ink, int perWord);
    // The chains of narrators of a text, from the chains processor; null without one.
    Ref<TextChains> getTextChains(qint32 textNumber);
    // The takhrij connections of a text, from the connections processor; null without one.
    Ref<TextConnectionsTable> getTextConnections(qint32 textNumber);
    // After the index review changed an editable index in the database: its
    // lookup cache and, when entries were merged, its indexer relations and
    // the relations cache are built again (files included), so searches and
    // panels follow at once and after a restart. False when one of them
    // failed; its file is then gone, so the next start builds it.
    bool refreshEditedIndex(const QString& indexName, bool occurrencesMoved);
    bool readIndexerFile(const QString& fileName);
    bool saveIndexer(const QString& fileName);
    bool waitForTextCache(const QString& where);
    bool initIndexCaches();
    TextRecord* getTextRecord(qint32 textNumber);
    qint32 getTextNumber(qint32 refId, qint32 hadithNumber);
    Ref<SearchResult> doSearch(QList<QMap<QString, QString>> terms, Ref<QueryResult> scope);
    // doSearch on asideThreads(), while this thread goes on painting and
    // answering (its input held until the result is in).
    Ref<SearchResult> searchAside(const QList<QMap<QString, QString>>& terms, const Ref<QueryResult>& scope);
    QList<int> expandContentNodes(QList<int> nodeIds);
    IProcessorHost* processorHost();
    // The one implementation of the lower libraries' host interfaces.
    ApplicationServices* services() const { return servicesObject; }

    // Text access (hadithapplication_text.cpp): the cache steps, word data,
    // relations, captions, content navigation, notes and reference tables.
    bool initHadithDataCache();
    bool initRelationsCache();
    bool initContentIndexCache();
    bool initConnectionsCache();
    bool loadManuscriptsInfo();
    Ref<TextData> getTextData(qint32 textNumber);
    TextRelations getTextRelations(qint32 textNumber);
    QStringList getTextContentPath(qint32 textNumber);
    QString getTextTitle(qint32 textNumber);
    QString getTextLocation(qint32 textNumber, QStringList& parts, QList<int>& ids);
    qint32 getTextNumberInNode(qint32 nodeId, qint32 hadithNumber);
    qint32 getLastTextOfNode(qint32 nodeId);
    qint32 getFirstTextOfNode(qint32 nodeId);
    qint32 getNodeIntroText(qint32 nodeId);
    // The text that opening a node shows: its introduction, else the first
    // text, numbered or not, of the node and the nodes under it in reading
    // order (a chapter whose texts all sit in its sections opens the first
    // of them); 0 when the node holds no text at all.
    qint32 getNodeOpeningText(qint32 nodeId);
    Ref<TextMarginalia> getTextMarginalia(qint32 textNumber, bool plain);
    QString noteXmlToHtml(const QString& note);
    static QString removeColorMarks(QString text);
    static QString linkSigla(const QString& note);
    static QString xmlToPlainText(const QString& xml);
    static QString elideText(const QString& text);
    // The named-hadith subjects that contain the text; *failed set when the query failed.
    QStringList getTextFamousList(QString text, bool* failed = nullptr);
    QString getTextFamousSubject(qint32 textNumber);
    qint32 getIndexID(QString indexName);
    Ref<EntityProcessor> getIndexProcessor(qint32 indexId);
    ManuscriptsInfo getManuscriptsInfo() const;

    // Files.
    QString dataPath() const;
    // The data folder is there and cannot be written.
    bool dataFolderReadOnly() const;
    // True when this start would write in the data folder: the database is
    // still plain, or a file the first start builds is missing.
    bool startWritesData() const;
    // The text of the box that ends a failed start; a data folder that
    // cannot be written has its own, since reinstalling would not help.
    QString failureBoxText() const;
    QString dataFile(const QString& name) const;
    bool readAppFile(const QString& name, QString& text) override;
    void writeLogLines();

    // Database (hadithapplication_db.cpp): the calling thread's connection.
    QSqlDatabase getDatabase();
    bool setDbProperty(const QString& name, const QString& value);
    // Written once no loading job reads the database (at once when none runs),
    // so the window's thread never waits for their read locks; getDbProperty
    // sees the value at once, and nothing asked for is lost at the end.
    void setDbPropertyLater(const QString& name, const QString& value);
    QString getDbProperty(const QString& name);
    zvn::Database* database();

    // Background jobs. The loading jobs run on the application's own pool,
    // whose threads end before the database goes, each closing its own
    // connection.
    QThreadPool* jobThreads() { return &jobThreadPool; }
    // One thread for the work the window waits for with its event loop
    // running (aside::run): the searches, the first read of an index cache a
    // panel needs, the commit of the kept properties; in the order asked.
    QThreadPool* asideThreads() { return &asideThreadPool; }
    void addBackgroundTask(QString name, QFuture<bool> future);
    int backgroundJobCount() const { return jobs.size(); }
    int backgroundJobHistory() const { return jobHistory; }
    QStringList backgroundJobNames() const { return jobNames; }

    // Network requests of the proxy probe still unanswered; aborted at quit.
    QList<QNetworkReply*>& pendingReplies() override { return pendingReplyList; }

    // Accessors.
    QString getVersion() const { return version; }
    QString getVersionId() const { return versionIdText; }
    QString versionId() const override { return versionIdText; }
    PreferencesFile* getPreferences() const { return preferences; }
    ControllerClient* controllerClient() { return &controllerClientObject; }
    QStringList& getLogLines() { return logLines; }
    const EntityNames& entityNames() const { return names; }
    Ref<ZomelProcessor> getZomelProcessor() const { return zomelProcessor; }
    Ref<Indexer> getIndexer() const { return indexer; }
    Ref<IndexCache> getIndexCache(const QString& indexName) const { return indexCaches.value(indexName); }
    Ref<ContentIndexCache> getContentIndexCache() const { return contentIndexCache; }
    Ref<ConnectionsCache> getConnectionsCache() const { return connectionsCache; }
    Ref<HadithDataCache> getHadithDataCache() const { return hadithDataCache; }
    Ref<RelationsCache> getRelationsCache() const { return relationsCache; }
    Ref<QueryResult> getQudsiTexts() const { return qudsiTexts; }
    Ref<EntityProcessor> getEntityProcessor(const QString& name) const { return entityProcessors.value(name); }
    QList<QString> getEntityProcessorNames() const { return entityProcessors.keys(); }
    ReferenceInfo* getReference(qint32 refId) const { return references.value(refId).get(); }
    QList<int> getReferenceIds() const { return references.keys(); }
    FTSHelper* getFtsHelper() const { return ftsHelper; }
    QFuture<bool> getTextCacheJob() const { return textCacheJob; }

    static QString removeDiacritics(const QString& text) { return ::removeDiacritics(text); }

    // Progress texts of the loading steps.
    static QString setupText();
    static QString openingText();
    static const char* const initializePlace; // "bool HadithApplication::initialize(bool&)"

    // A derived file was found damaged while running and is being built
    // again: the first time, the reader is told (indexesRebuilding).
    void noteRebuilding(const QString& path);
    // True once after a rebuild was noted, for the window that tells the
    // reader, whether it connected to indexesRebuilding before or after.
    bool takeRebuildingNotice();
    // Loads the full-text collections on a loading job, ahead of the first
    // search (once; a later call does nothing).
    void preloadFullText();
    // True when the search needs what a loading job has not finished: the
    // full-text collections or another processor's index for a term, or the
    // text records every result row names. The full-text job is started if
    // it was not; fullTextLoaded or backgroundJobEnded follows.
    bool searchMustWait(const QList<QMap<QString, QString>>& terms);

signals:
    // The lookup cache of the index was built again from the database.
    void indexCacheChanged(const QString& indexName);
    // Emitted once a run, from any thread: the window tells the reader.
    void indexesRebuilding();
    void progress(QString text, qint32 value, qint32 maximum);
    void progress(qint32 value, qint32 maximum);
    void indexProgress(qint32 percent);
    // The loading job's books loaded so far (from the loading thread).
    void fullTextLoading(qint32 done, qint32 total);
    // Every full-text collection is loaded (on the application's thread).
    void fullTextLoaded();
    // A background job ended (on the application's thread): a waiting search may run.
    void backgroundJobEnded();

private slots:
    void applicationAboutToQuit();
    void applicationLastWindowClosed();
    void backgroundJobFinished();

protected:
    bool checkController(bool& ok);

    QString versionIdText;
    QString version;
    PreferencesFile* preferences;
    QFuture<bool> textCacheJob;
    int jobHistory;
    QList<QFuture<bool>> jobs;
    QThreadPool jobThreadPool;
    QThreadPool asideThreadPool;
    QStringList jobNames;
    QList<QNetworkReply*> pendingReplyList;
    Ref<ZomelProcessor> zomelProcessor;
    // Set once zomelProcessor has loaded; the notes are read on the loading job's thread too.
    std::atomic<bool> noteGlyphs{false};
    std::atomic<bool> rebuildingTold{false};
    std::atomic<bool> rebuildingNotice{false};
    Ref<ContentIndexCache> contentIndexCache;
    Ref<Indexer> indexer;
    QMap<QString, Ref<EntityProcessor>> entityProcessors;
    bool fullTextJobStarted = false;
    QMap<qint32, Ref<ReferenceInfo>> references;
    Ref<ConnectionsCache> connectionsCache;
    Ref<HadithDataCache> hadithDataCache;
    Ref<RelationsCache> relationsCache;
    // Made at the start of the loading steps, their files' checks and the
    // indexer's read already running, for the steps to take.
    Ref<HadithDataCache> hadithDataCacheAhead;
    Ref<RelationsCache> relationsCacheAhead;
    Ref<ContentIndexCache> contentIndexCacheAhead;
    std::shared_ptr<class IndexerReadAhead> indexerAhead;
    void startReadsAhead();
    // On a first start, the builds of the missing files begun together.
    std::shared_ptr<struct FirstStartBuilds> buildsAhead;
    void startBuildsAhead();
    QMap<QString, Ref<IndexCache>> indexCaches;
    FTSHelper* ftsHelper;
    QStringList logLines;
    QHash<QString, QString> queries; // SQL texts of the start-up builders, by name
    ControllerClient controllerClientObject;
    Ref<ManuscriptsInfo> manuscripts;
    EntityNames names;
    Ref<QueryResult> qudsiTexts;
    zvn::Database* databaseObject;
    QList<QPair<QString, QString>> pendingProperties; // in the order asked
    // Aside: committed on asideThreads(), the window's thread waiting with its
    // event loop running; else on the calling thread.
    void writePendingProperties(bool aside = false);
    // Hands the heap's free pages back to the system, as after the builds.
    void releaseFreedMemory(const QString& after);
    ApplicationServices* servicesObject;
    LoadingStepHooks stepHooks;

private:
    static HadithApplication* self;
};
