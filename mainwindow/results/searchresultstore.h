#pragma once
// Saved searches in dtSearchResults: the query terms as XML and the
// content-tree scope as a blob, never the hits. A search run inside another
// stored search names it as its domain and counts a reference on it; a row
// that others still use is hidden rather than deleted.
#include "search/result/searchresult.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

class HadithApplication;
class QSqlQuery;

class SearchResultStore {
public:
    explicit SearchResultStore(HadithApplication* app);

    bool exists(const QString& id);
    bool isVisible(const QString& id);
    bool setVisible(const QString& id, bool visible);
    // The id of a row whose name is exactly this one (hidden rows too); null when none.
    QString searchResultbyName(const QString& name);
    bool storeSearchResult(const SearchResultRecord& record);
    bool insertSearchResult(const QString& id, const QString& name, const QueryTerms& terms, const SearchDomain& scope,
                            bool visible);
    bool deleteSearchResult(const QString& id);
    bool releaseSearchResult(const QString& id, QSqlDatabase db);
    // Deletes the hidden rows that no stored row uses any more (stored only
    // so that an unsaved search could run inside them), except those named
    // in `keep`, and gives up their references on their domain rows, which
    // may leave those unused in turn; in one transaction. Saved rows and the
    // rows they rely on are never touched. The number of rows deleted, -1
    // (the table unchanged) when a statement failed.
    int purgeUnusedHidden(const QSet<QString>& keep);
    // Every readable row, hidden ones included, by id; an unreadable row is
    // logged and left out.
    QList<SearchResultRecord> getSearchResults();
    bool getSearchResult(const QString& id, SearchResultRecord& out);

    static QString writeParameters(const QueryTerms& terms);
    static bool readParameters(const QString& xml, QueryTerms& terms);
    // The blob of a content-tree selection; empty (stored as NULL) without nodes.
    static QByteArray writeDomainData(int mode, const QList<int>& nodeIds);
    // False for a mode other than 1 or 2 or a blob that is not whole integers.
    static bool readDomainData(const QByteArray& blob, int& mode, QList<int>& nodeIds);

    bool readRecord(QSqlQuery& query, SearchResultRecord& out);

private:
    QSqlDatabase database();

    HadithApplication* app;
    QMap<QString, SearchResultRecord> cache;
    bool cacheValid = false;
};
