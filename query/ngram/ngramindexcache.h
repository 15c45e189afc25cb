#pragma once
// Lookup caches that match whole tokens instead of substrings: the word cache
// finds elements whose field holds the typed words next to each other, the
// character cache elements whose field holds the typed characters as one run.
#include "query/ngram/indexcache.h"
#include "query/ngram/ngram.h"

#include <QChar>

class WordNGramIndexCache : public IndexCache {
public:
    WordNGramIndexCache(std::shared_ptr<IAppHost> host, const QString& name, const QString& idColumn,
                        const QStringList& fieldNames, const QString& mainSql, const QList<FormsSource>& formSources,
                        Normaliser normaliser);

    using IndexCache::getIDs;
    // One entry per occurrence, in the order rows were added; not sorted. A
    // blank text gives every id ascending.
    QList<int> getIDs(const QString& value, const QString& fieldName) override;
    bool load(bool force) override;
    bool build() override;

private:
    QMap<QString, NGram<QString>> ngrams;
    QList<int> allIds;
};

class CharNGramIndexCache : public IndexCache {
public:
    CharNGramIndexCache(std::shared_ptr<IAppHost> host, const QString& name, const QString& idColumn,
                        const QStringList& fieldNames, const QString& mainSql, const QList<FormsSource>& formSources,
                        Normaliser normaliser);

    using IndexCache::getIDs;
    // An empty text gives no ids.
    QList<int> getIDs(const QString& value, const QString& fieldName) override;
    bool load(bool force) override;
    // Main query only; form sources are not read.
    bool build() override;

private:
    QMap<QString, NGram<QChar>> ngrams;
    QList<int> allIds;
};
