#pragma once
// The viewer's processor factory: one creator per processor class name. Each
// processor group adds its creators through its own add...Creators function.
#include "search/processors/processorsetup.h"

#include <QHash>
#include <functional>

using ProcessorCreateFn = std::function<Ref<EntityProcessor>(const ProcessorRow&, const ProcessorInputs&)>;
using ProcessorCreators = QHash<QString, ProcessorCreateFn>; // by ProcessorRow::className

class TableProcessorFactory : public IEntityProcessorFactory {
public:
    explicit TableProcessorFactory(ProcessorCreators creators) : table(std::move(creators)) {}
    // Null for a class without a creator: the set-up then fails with its log line.
    Ref<EntityProcessor> create(const ProcessorRow& row, const ProcessorInputs& inputs) override
    {
        const auto it = table.constFind(QLatin1String(row.className));
        return it == table.constEnd() ? Ref<EntityProcessor>() : it.value()(row, inputs);
    }
    const ProcessorCreators& creators() const { return table; }

private:
    ProcessorCreators table;
};
