#pragma once
// Lookup caches that match whole tokens instead of substrings: the word cache
// finds elements whose field holds the typed words next to each other, the
// character cache elements whose field holds the typed characters as one run.
// One design over two token types; NGramTokens says where they differ.
#include "query/ngram/indexcache.h"
#include "query/ngram/ngram.h"

#include <QChar>

template <typename T> class NGramIndexCache : public IndexCache {
public:
    NGramIndexCache(std::shared_ptr<IAppHost> host, const QString& name, const QString& idColumn,
                    const QStringList& fieldNames, const QString& mainSql, const QList<FormsSource>& formSources,
                    Normaliser normaliser);

    using IndexCache::getIDs;
    // One entry per occurrence, in the order rows were added; not sorted. A
    // blank text gives every id ascending (words) or none (characters).
    QList<int> getIDs(const QString& value, const QString& fieldName) override;
    bool load(bool force) override;
    // The character cache reads the main query only, no form sources.
    bool build() override;

private:
    QMap<QString, NGram<T>> ngrams;
    QList<int> allIds;
};

extern template class NGramIndexCache<QString>;
extern template class NGramIndexCache<QChar>;

using WordNGramIndexCache = NGramIndexCache<QString>;
using CharNGramIndexCache = NGramIndexCache<QChar>;
