#pragma once
// Start-up of the fifteen entity processors: construct and register each in a
// fixed order, then load them in key order, timing and reporting every step.
#include "core/ref.h"
#include "query/engine/catalogue.h"
#include "query/engine/indexer.h"
#include "query/engine/queryresult.h"
#include "search/processors/entityprocessor.h"
#include "storage/db/apphost.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IProcessorHost;

using EntityProcessorMap = QMap<QString, Ref<EntityProcessor>>;

enum class ProcessorMaker { Constructor, PCSEFactory, GarhFactory };

// One row of the construction table.
struct ProcessorRow {
    const char* className;
    QString name;       // registry key and "_entityType"
    QString entityName; // entity whose number a constructed processor gets
    ProcessorMaker maker;
};

// What a row is made from.
struct ProcessorInputs {
    IProcessorHost* app = nullptr;
    qint32 entityNumber = -1;           // constructed rows only
    QStringList sql;                    // factory rows: the statements in the order they are passed
    Ref<QueryResult> qudsiTexts;        // the sacred-text row
    Ref<EntityProcessor> textProcessor; // the sacred-text row: the processor under "text"
};

// Builds the processor classes; supplied by the library that has them.
class IEntityProcessorFactory {
public:
    virtual ~IEntityProcessorFactory();
    // Null: a factory row declined (skipped), or a constructed row failed.
    virtual Ref<EntityProcessor> create(const ProcessorRow& row, const ProcessorInputs& inputs) = 0;
};

// What the set-up needs of the application besides the connection (read
// ahead on all cores only when threadSafe()), the log and the progress.
class IProcessorSetupHost : public virtual IAppHost {
public:
    ~IProcessorSetupHost() override;
    // The host the processors are made with.
    virtual IProcessorHost* processorHost() = 0;
    virtual Ref<Indexer> getIndexer() const = 0;
    virtual const CatalogueNames& names() const = 0;
    virtual const CatalogueSql& statements() = 0;
    virtual Ref<QueryResult> qudsiTexts() = 0;
    virtual void logElapsedMsecs(int msecs, const QString& place, const QString& label) = 0;
};

// The fifteen rows in construction order.
QList<ProcessorRow> processorRows(const CatalogueNames& names);

// The statements a factory row receives.
QStringList processorStatements(const ProcessorRow& row, const CatalogueSql& sql);
// The statements of the factory rows whose entity or text relation the
// indexer lacks (the first start), for Indexer::prefetch.
QList<IndexerStatement> processorPrefetch(const Indexer& indexer, const CatalogueNames& names, const CatalogueSql& sql);

bool initializeEntityProcessors(IProcessorSetupHost& host, IEntityProcessorFactory* factory,
                                EntityProcessorMap& registry);
