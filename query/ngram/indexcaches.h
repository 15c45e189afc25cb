#pragma once
// The nine lookup caches of the query panels and the start-up step that
// makes them: a missing ".ng" file is built here, a present one is only
// tested for existence and read at the cache's first use.
#include "core/ref.h"
#include "query/ngram/indexcache.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

// The caches in their fixed order (strange-words, places, dates, communities,
// matenNames, persons, garhGrades, judgers, rowah), constructed and not initialised.
QList<Ref<IndexCache>> createIndexCaches(const std::shared_ptr<IAppHost>& host);

// Fills `caches` by name and initialises them, on all cores when the host
// allows, reporting progress through the host in key order. False, with a
// log line naming the cache, at the first cache in key order that fails; the
// caches after it are left without the files they built.
bool initIndexCaches(const std::shared_ptr<IAppHost>& host, QMap<QString, Ref<IndexCache>>& caches);
