/*
 * Runs initQueries once, keeps the names it fills and drops the SQL.
 */
#include "search/tables/cataloguenames.h"

const CatalogueNames& fixedCatalogueNames()
{
    static const CatalogueNames names = [] {
        CatalogueNames n;
        CatalogueSql unused;
        initQueries(n, unused);
        return n;
    }();
    return names;
}
