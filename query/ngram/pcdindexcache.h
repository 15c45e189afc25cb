#pragma once
// Lookup cache that matches a typed text as a substring of an element's
// field, in its main row or any of its alternate forms. Elements are listed
// in the row order of the main query.
#include "query/ngram/indexcache.h"

class PCDIndexCache : public IndexCache {
public:
    PCDIndexCache(std::shared_ptr<IAppHost> host, const QString& name, const QString& idColumn,
                  const QStringList& fieldNames, const QString& mainSql, const QList<FormsSource>& formSources,
                  Normaliser normaliser);

    using IndexCache::getIDs;
    // Each matching element once, in main-query order; a blank text gives every id ascending.
    QList<int> getIDs(const QString& value, const QString& fieldName) override;
    // The matching elements with the text of the row that matched (the main
    // value for a blank text); answers their number.
    int getIDs(const QString& value, const QString& fieldName, QList<int>& ids, QStringList& values) override;
    bool load(bool force) override;
    bool build() override;

private:
    // Fills the members from a stream of the file; clears them on a refusal.
    bool read(QDataStream& in);

    QList<int> orderedIds;
    // Per element of orderedIds: its main row, then its form rows.
    QList<QList<QStringList>> orderedRows;
};
