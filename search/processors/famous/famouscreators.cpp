/*
 * Registers the creator that builds the famous-texts processor from a row's name and the inputs.
 */
#include "search/processors/famous/famouscreators.h"

#include "search/processors/famous/famousprocessor.h"
#include "search/processors/processorhost.h"

void addFamousCreators(ProcessorCreators& table, IFamousHost* famousHost)
{
    table.insert(
        QStringLiteral("FamousProcessor"), [famousHost](const ProcessorRow& row, const ProcessorInputs& inputs) {
            // The lambda holds a plain pointer, so the host must outlive it.
            if (!famousHost)
                return Ref<EntityProcessor>();
            return Ref<EntityProcessor>(new FamousProcessor(inputs.app, row.name, inputs.entityNumber, famousHost));
        });
}
