#pragma once
// What the processors and the search result reach of the application.
#include "core/ref.h"
#include "query/engine/indexer.h"
#include "storage/db/apphost.h"

#include <QString>

class EntityProcessor;

class IProcessorHost : public virtual IAppHost {
public:
    ~IProcessorHost() override;
    // The processor registered under the name; null when none is.
    virtual Ref<EntityProcessor> entityProcessor(const QString& name) const = 0;
    virtual Ref<Indexer> getIndexer() const = 0;
};
