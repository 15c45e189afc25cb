/*
 * Builds the search processors from a fixed table, registers them by name and then loads them one
 * by one. The table decides the order and the maker of each row, and the maker decides which SQL
 * statements the row receives. Set-up first reads ahead what the indexer lacks, then constructs
 * every row, drops the data read ahead and finally calls backgroundLoad on each registered
 * processor. The first hard failure returns false and leaves the processors registered so far in
 * the registry.
 */
#include "search/processors/processorsetup.h"

#include <QElapsedTimer>

IEntityProcessorFactory::~IEntityProcessorFactory() = default;
IProcessorSetupHost::~IProcessorSetupHost() = default;

namespace {
const char kPlace[] = "bool HadithApplication::initializeEntityProcessors()";
} // namespace

QList<ProcessorRow> processorRows(const CatalogueNames& n)
{
    using M = ProcessorMaker;
    // Order matters here: the sacred-text row is given the text processor from the registry, so
    // the text row has to come before it. DualsProcessor is the one row whose name and entity
    // differ; it is registered as duals but receives the number of the chains entity.
    return {
        {"TextProcessor", n.text, n.text, M::Constructor},
        {"VersesProcessor", n.verses, n.verses, M::Constructor},
        {"ChainsProcessor", n.chains, n.chains, M::Constructor},
        {"DualsProcessor", n.duals, n.chains, M::Constructor},
        {"StrangeWordsProcessor", n.strangeWords, n.strangeWords, M::PCSEFactory},
        {"PlacesProcessor", n.places, n.places, M::PCSEFactory},
        {"DatesProcessor", n.dates, n.dates, M::PCSEFactory},
        {"CommunitiesProcessor", n.communities, n.communities, M::PCSEFactory},
        {"MatenNamesProcessor", n.matenNames, n.matenNames, M::PCSEFactory},
        {"GarhProcessor", n.garh, n.garh, M::GarhFactory},
        {"SacredTextProcessor", n.sacred, n.sacred, M::Constructor},
        {"ContentIndexProcessor", n.content, n.content, M::Constructor},
        {"ConnectionsProcessor", n.connections, n.connections, M::Constructor},
        {"PoetProcessor", n.poet, n.poet, M::Constructor},
        {"FamousProcessor", n.famous, n.famous, M::Constructor},
    };
}

// Position carries the meaning. The entity ids come first and the text ranges second for both
// factory kinds, which processorPrefetch relies on. The Garh row gets eight statements, the last
// three made from one template with a different column each. Constructed rows get an empty list.
QStringList processorStatements(const ProcessorRow& row, const CatalogueSql& s)
{
    switch (row.maker) {
    case ProcessorMaker::PCSEFactory:
        return {s.entityIds.arg(row.name), s.textEntityRanges.arg(row.name)};
    case ProcessorMaker::GarhFactory:
        return {s.entityIds.arg(row.name),
                s.textEntityRanges.arg(row.name),
                s.garhGradeIds,
                s.garhCritics,
                s.garhNarrators,
                s.garhPairs.arg(QStringLiteral("GradeID")),
                s.garhPairs.arg(QStringLiteral("JudgerID")),
                s.garhPairs.arg(QStringLiteral("RawyID"))};
    case ProcessorMaker::Constructor:
        break;
    }
    return {};
}

QList<IndexerStatement> processorPrefetch(const Indexer& indexer, const CatalogueNames& names, const CatalogueSql& sql)
{
    QList<IndexerStatement> missing;
    for (const ProcessorRow& row : processorRows(names)) {
        const QStringList statements = processorStatements(row, sql);
        // Constructed rows have no statements, so this test leaves the factory rows.
        if (statements.size() < 2)
            continue;
        // Entity and relation are checked separately, so a row can add none, one or both of its
        // statements. The relation's name is the text name, a hyphen and the row's name: "text"
        // and "places" would give "text-places".
        if (indexer.getEntity(row.name).isNull())
            missing.append({statements.at(0), {QStringLiteral("EntityID")}});
        if (indexer.getRelation(names.text + QLatin1Char('-') + row.name).isNull())
            missing.append({statements.at(1), {QStringLiteral("TextNumber"), QStringLiteral("EntityID")}});
    }
    return missing;
}

// Returns false for a missing factory, a constructed row without its entity or processor, or a
// processor that fails to load. A factory row that yields no processor is passed over.
bool initializeEntityProcessors(IProcessorSetupHost& host, IEntityProcessorFactory* factory,
                                EntityProcessorMap& registry)
{
    const QString text = QStringLiteral("تهيئة أدوات البحث");
    const QString place = QLatin1String(kPlace);
    QElapsedTimer t;
    t.start();
    host.progress(text, 0, 100);
    if (!factory) {
        host.logMessage(place, QStringLiteral("no entity processor factory is available"));
        return false;
    }

    const Ref<Indexer> indexer = host.getIndexer();
    const QList<ProcessorRow> rows = processorRows(host.names());
    // The index entities and text relations that the factory rows build from
    // the database (the first start, or an indexer file without them), read
    // at once on all cores; the rows below take them in their own order.
    if (!indexer.isNull()) {
        const QList<IndexerStatement> missing = processorPrefetch(*indexer, host.names(), host.statements());
        // Reading ahead hands out database connections through the callback, so it is left out
        // when the host is not thread safe. The rows are still created in the loop below, without
        // data read in advance.
        if (!missing.isEmpty() && host.threadSafe())
            indexer->prefetch([&host]() { return host.database(); }, missing, !host.singlePass());
    }
    int k = 0;
    for (const ProcessorRow& row : rows) {
        ++k;
        ProcessorInputs in;
        in.app = host.processorHost();
        if (row.maker == ProcessorMaker::Constructor) {
            // A null indexer is handled like a missing entity. As the first row is a constructed
            // one, set-up then stops there.
            const Ref<Entity> entity = indexer.isNull() ? Ref<Entity>() : indexer->getEntity(row.entityName);
            if (entity.isNull()) {
                // A constructed processor has nothing to work on without its entity.
                host.logMessage(place, QStringLiteral("the indexer has no entity \"%1\" for %2")
                                           .arg(row.entityName, QLatin1String(row.className)));
                return false;
            }
            in.entityNumber = entity->number;
        }
        in.sql = processorStatements(row, host.statements());
        // The lookup by the text name succeeds because that row was constructed and registered in
        // an earlier pass of this loop.
        if (row.name == host.names().sacred) {
            in.qudsiTexts = host.qudsiTexts();
            in.textProcessor = registry.value(host.names().text);
        }
        const Ref<EntityProcessor> processor = factory->create(row, in);
        if (!processor.isNull()) {
            // The key is the name the processor itself carries, not the row's. Inserting under a
            // key already present replaces the earlier processor.
            registry.insert(processor->name, processor);
        } else if (row.maker == ProcessorMaker::Constructor) {
            host.logMessage(place, QStringLiteral("%1 could not be constructed").arg(QLatin1String(row.className)));
            return false;
        }
        host.logElapsedMsecs(int(t.elapsed()), place,
                             QStringLiteral("%1 construction").arg(QLatin1String(row.className)));
        // Construction takes the first part of the scale: fifteen rows at 4 each end at 60.
        // Loading continues from 64 in steps of 2, so fifteen keys end at 92 before the final 100.
        host.progress(text, 4 * k, 100);
    }

    // All rows have taken what they need by now, and the data is let go before the processors
    // start loading.
    if (!indexer.isNull())
        indexer->dropPrefetched();
    // QMap returns its keys sorted, so loading follows key order and not the order of
    // construction.
    const QStringList keys = registry.keys();
    host.logElapsedMsecs(int(t.elapsed()), place, QStringLiteral("entity processors construction"));
    t.restart();
    for (int i = 0; i < keys.size(); ++i) {
        QElapsedTimer u;
        u.start();
        const Ref<EntityProcessor> processor = registry.value(keys.at(i));
        if (!processor->backgroundLoad())
            return false;
        host.logElapsedMsecs(int(u.elapsed()), place, QStringLiteral("initialization of %1").arg(keys.at(i)));
        host.progress(text, 64 + 2 * i, 100);
    }
    host.logElapsedMsecs(int(t.elapsed()), place, QStringLiteral("Overall entity processors initialization"));
    host.progress(text, 100, 100);
    return true;
}
