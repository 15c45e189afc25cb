/*
 * Fills the creator table with entries that ask a function object for their host when a processor
 * is made, not when the table is filled.
 */
#include "search/processors/pcse/pcsecreators.h"

#include "search/processors/pcse/pcseprocessor.h"
#include "search/processors/pcse/poetprocessor.h"
#include "search/processors/processorhost.h"

namespace {

using HostFor = std::function<std::shared_ptr<IPcseHost>(const ProcessorInputs&)>;

template <class P> ProcessorCreateFn pcseCreator(HostFor hostFor)
{
    return [hostFor](const ProcessorRow& row, const ProcessorInputs& inputs) {
        // Statement 0 selects the entity ids and statement 1 the text ranges; with fewer than two,
        // the creator answers null.
        if (inputs.sql.size() < 2)
            return Ref<EntityProcessor>();
        return createPCSEProcessor<P>(inputs.app, hostFor(inputs), row.name, inputs.sql.at(0), inputs.sql.at(1));
    };
}

void addAll(ProcessorCreators& table, const HostFor& hostFor)
{
    table.insert(QStringLiteral("StrangeWordsProcessor"), pcseCreator<StrangeWordsProcessor>(hostFor));
    table.insert(QStringLiteral("PlacesProcessor"), pcseCreator<PlacesProcessor>(hostFor));
    table.insert(QStringLiteral("DatesProcessor"), pcseCreator<DatesProcessor>(hostFor));
    table.insert(QStringLiteral("CommunitiesProcessor"), pcseCreator<CommunitiesProcessor>(hostFor));
    table.insert(QStringLiteral("MatenNamesProcessor"), pcseCreator<MatenNamesProcessor>(hostFor));
    // This one needs no SQL and takes its entity number from the inputs, while the others take it
    // from the indexer's entity, so it cannot share pcseCreator.
    table.insert(QStringLiteral("PoetProcessor"), [hostFor](const ProcessorRow& row, const ProcessorInputs& inputs) {
        const std::shared_ptr<IPcseHost> host = hostFor(inputs);
        if (!inputs.app || !host)
            return Ref<EntityProcessor>();
        return Ref<EntityProcessor>(new PoetProcessor(inputs.app, host, row.name, inputs.entityNumber));
    });
}

} // namespace

void addPcseCreators(ProcessorCreators& table, std::shared_ptr<IPcseHost> host)
{
    // The copied shared_ptr keeps the host alive as long as the creators.
    addAll(table, [host](const ProcessorInputs&) { return host; });
}
