#pragma once
// The application's one implementation of the host interfaces of the libraries
// below it. Owned by the application, outside its QObject tree: loading jobs
// reach it from pool threads, where walking or adding the application's
// children would race with the GUI thread.
#include "query/editable/editableindexhost.h"
#include "query/engine/catalogue.h"
#include "query/engine/textrecords.h"
#include "query/ngram/indexcache.h"
#include "search/completion/ftshelper.h"
#include "search/processors/chains/chainshost.h"
#include "search/processors/famous/famoushost.h"
#include "search/processors/pcse/pcsehost.h"
#include "search/processors/processorhost.h"
#include "search/processors/processorsetup.h"
#include "search/processors/text/textprocessorhost.h"
#include "search/processors/verses/verseshost.h"
#include "storage/cache/marginalia.h"
#include "storage/cache/textlocation.h"

#include <memory>

class HadithApplication;
class TableProcessorFactory;

// The entity names and start-up statements of the catalogue, made once.
const CatalogueNames& catalogueNames();
const CatalogueSql& catalogueStatements();

// The application's answers to IAppHost and ICatalogueHost, and the only place
// that gives them: the builds run ahead at a first start take another instance
// of this class (AheadHost) that changes the progress alone, so every other
// member, one added later included, answers there as here with nothing
// forwarded by hand. Holds nothing but the application.
class ApplicationHost : public ICatalogueHost {
public:
    explicit ApplicationHost(HadithApplication* app) : app(app) {}

    // IAppHost
    QSqlDatabase database() override;
    bool threadSafe() const override { return true; } // the database gives each thread its own connection
    int runLength() const override;
    bool singlePass() const override;
    QString dataFile(const QString& name) const override;
    void progress(const QString& text, qint32 value, qint32 maximum) override;
    void progress(qint32 value, qint32 maximum) override;
    void addBackgroundTask(const QString& name, const QFuture<bool>& future) override;
    void rebuildingDerivedFile(const QString& path) override;
    QThreadPool* jobPool() override;

    // ICatalogueHost
    void indexProgress(qint32 value) override;

protected:
    HadithApplication* app;
};

// The other host interfaces; those of ApplicationHost are answered there.
class ApplicationServices : public ApplicationHost,
                            public IProcessorHost,
                            public IProcessorSetupHost,
                            public IFamousHost,
                            public IChainsHost,
                            public IPcseHost,
                            public IVersesHost,
                            public IConnectionsHost,
                            public ITextProcessorHost,
                            public IEditableIndexHost,
                            public IFTSHelperHost,
                            public ITextPlaces {
public:
    explicit ApplicationServices(HadithApplication* app);
    ~ApplicationServices() override;

    // IProcessorHost and IProcessorSetupHost
    Ref<EntityProcessor> entityProcessor(const QString& name) const override;
    Ref<Indexer> getIndexer() const override;
    IProcessorHost* processorHost() override { return this; }
    const CatalogueNames& names() const override;
    const CatalogueSql& statements() override;
    Ref<QueryResult> qudsiTexts() override;
    void logElapsedMsecs(int msecs, const QString& place, const QString& label) override;

    // IFamousHost and IPcseHost
    std::shared_ptr<IAppHost> indexCacheHost() override;
    QString indexKindTitle(const QString& key) const override;
    qint32 getIndexID(const QString& indexName) override;
    bool getHeadWords(qint32 textNumber, QString& headWords) override;
    bool getHeadWordList(qint32 textNumber, QStringList& headWords) override;
    QString textEntityName() override;

    // IChainsHost, IPcseHost and IVersesHost
    Ref<TextConnection> textConnection(qint32 connOrder) override;
    Ref<ConnectionIndex> connectionIndex(qint32 indexId) override;
    bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId, QList<QPair<int, int>>& ranges) override;

    // IVersesHost, IConnectionsHost, ITextProcessorHost and IEditableIndexHost
    Ref<TextData> getTextData(qint32 textNumber) override;
    Ref<ConnectionsCache> connectionsCache() override;
    QList<int> getReferenceIds() const override;
    qint32 getTextNumber(qint32 refId, qint32 hadithNumber) override;
    QString getTextTitle(qint32 textNumber) override;
    ReferenceInfo* getReference(qint32 refId) const override;
    TextRecord* getTextRecord(qint32 textNumber) override;
    bool waitForTextCache(const QString& where) override;
    bool dictionaryWithCollections(const QString& base) const override;
    void fatal(const QString& message) override;
    QString getTextHeadWords(qint32 textNumber) override;

    // IFTSHelperHost
    PreferencesFile* preferences() override;

    // ITextPlaces
    bool textPlace(qint32 textNumber, TextPlace& place) override;
    QString bookTitle(qint32 refId) override;

    // The glyph images of the notes, remembered.
    QStringList render(const QString& text, int size, NoteInk ink, int perWord);

    // The viewer's processor classes, each reaching the application through
    // the host interface its group defines.
    IEntityProcessorFactory* processorFactory();

    TextRecordCache textRecords;

private:
    std::unique_ptr<TableProcessorFactory> factory;
    NoteRenderMemo memo;
};
