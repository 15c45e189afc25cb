#pragma once
// The five word lists that the index-review dialog lets an editor correct and
// merge. Edits reach the database only; whoever makes them refreshes the
// indexer and the lookup caches built from it (the application does).
#include "query/editable/indexstatements.h"

#include <QList>
#include <QString>
#include <QStringList>

class ITextIndex {
public:
    // Virtual so a list held by its interface is destroyed completely.
    virtual ~ITextIndex();
    virtual QString indexName() = 0;
    virtual QString pluralTitle() = 0;
    virtual QString itemLabel() = 0;
    virtual int displayColumn() = 0;
    virtual QStringList columnTitles() = 0;
    virtual QList<IndexItem> items() = 0;
    virtual QList<IndexOccurrence> occurrences(int itemId) = 0;
    virtual bool applyChange(const IndexItem& item) = 0;
    virtual bool mergeItem(int& sourceId, int& targetId) = 0;
    virtual bool mergeItems(int& targetId, QList<int>& sourceIds) = 0;
};

// What tells one list from another: its names, table and columns.
struct TextIndexRow {
    QString indexName;
    QString pluralTitle;
    QString itemLabel;
    QStringList columnTitles;
    QString table;
    QString idColumn;
    QStringList valueColumns;
};

// The shared body over one row. It reads and writes through the host (null:
// as if the database could not be opened).
class TableTextIndex : public ITextIndex {
public:
    TableTextIndex(IEditableIndexHost* host, const TextIndexRow& row) : host(host), row(row) {}
    QString indexName() override { return row.indexName; }
    QString pluralTitle() override { return row.pluralTitle; }
    QString itemLabel() override { return row.itemLabel; }
    int displayColumn() override { return 0; }
    QStringList columnTitles() override { return row.columnTitles; }
    QList<IndexItem> items() override;
    QList<IndexOccurrence> occurrences(int itemId) override;
    bool applyChange(const IndexItem& item) override;
    bool mergeItem(int& sourceId, int& targetId) override;
    bool mergeItems(int& targetId, QList<int>& sourceIds) override;

private:
    IEditableIndexHost* host;
    const TextIndexRow& row;
};

// The five lists; each passes its row of the table in textindex.cpp.
class StrangeWordsIndex : public TableTextIndex {
public:
    explicit StrangeWordsIndex(IEditableIndexHost* host);
};

class MatenNamesIndex : public TableTextIndex {
public:
    explicit MatenNamesIndex(IEditableIndexHost* host);
};

class DatesIndex : public TableTextIndex {
public:
    explicit DatesIndex(IEditableIndexHost* host);
};

class PlacesIndex : public TableTextIndex {
public:
    explicit PlacesIndex(IEditableIndexHost* host);
};

class CommunitiesIndex : public TableTextIndex {
public:
    explicit CommunitiesIndex(IEditableIndexHost* host);
};
