#pragma once
// What the famous-texts processor needs of the application besides the
// processor host: a cache host for its word cache, the shared names, and the
// index kinds' titles, which the search UI owns and this library cannot include.
#include "query/engine/catalogue.h"
#include "query/ngram/indexcache.h"

#include <QString>

#include <memory>

class IFamousHost : public virtual IAppHost {
public:
    ~IFamousHost() override;
    // The host its word cache keeps.
    virtual std::shared_ptr<IAppHost> indexCacheHost() = 0;
    virtual const CatalogueNames& names() const = 0;
    // The Arabic title of an index kind; empty for an unknown key.
    virtual QString indexKindTitle(const QString& key) const = 0;
};
