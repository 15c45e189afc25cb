/*
 * Registers one creator under each processor's class name. When called, a creator combines the
 * host captured here with the row's name and the caller's inputs, and answers null if either the
 * application or the host is missing.
 */
#include "search/processors/verses/versescreators.h"

#include "search/processors/processorhost.h"
#include "search/processors/verses/connectionsprocessor.h"
#include "search/processors/verses/verseshost.h"
#include "search/processors/verses/versesprocessor.h"

void addVersesCreators(ProcessorCreators& table, IVersesHost* verses, IConnectionsHost* connections)
{
    // The lambda copies the pointer and not the host, so the host must outlive the table and each
    // processor made through it; a null host is noticed only when the creator runs.
    table.insert(QStringLiteral("VersesProcessor"),
                 [verses](const ProcessorRow& row, const ProcessorInputs& in) -> Ref<EntityProcessor> {
                     IVersesHost* host = verses;
                     if (!in.app || !host)
                         return Ref<EntityProcessor>();
                     return Ref<EntityProcessor>(new VersesProcessor(in.app, host, row.name, in.entityNumber));
                 });
    table.insert(QStringLiteral("ConnectionsProcessor"),
                 [connections](const ProcessorRow& row, const ProcessorInputs& in) -> Ref<EntityProcessor> {
                     IConnectionsHost* host = connections;
                     if (!in.app || !host)
                         return Ref<EntityProcessor>();
                     return Ref<EntityProcessor>(new ConnectionsProcessor(in.app, host, row.name, in.entityNumber));
                 });
}
