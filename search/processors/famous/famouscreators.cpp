#include "search/processors/famous/famouscreators.h"

#include "search/processors/famous/famousprocessor.h"
#include "search/processors/processorhost.h"

void addFamousCreators(ProcessorCreators& table)
{
    table.insert(QStringLiteral("FamousProcessor"), [](const ProcessorRow& row, const ProcessorInputs& inputs) {
        auto* famousHost = dynamic_cast<IFamousHost*>(inputs.app);
        if (!famousHost)
            return Ref<EntityProcessor>();
        return Ref<EntityProcessor>(new FamousProcessor(inputs.app, row.name, inputs.entityNumber, famousHost));
    });
}
