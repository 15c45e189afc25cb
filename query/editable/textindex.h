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

// The shared body: each list supplies its names, table and columns. It reads
// and writes through the host (null: as if the database could not be opened).
class TableTextIndex : public ITextIndex {
public:
    explicit TableTextIndex(IEditableIndexHost* host) : host(host) {}
    int displayColumn() override { return 0; }
    QList<IndexItem> items() override;
    QList<IndexOccurrence> occurrences(int itemId) override;
    bool applyChange(const IndexItem& item) override;
    bool mergeItem(int& sourceId, int& targetId) override;
    bool mergeItems(int& targetId, QList<int>& sourceIds) override;

protected:
    virtual QString table() const = 0;
    virtual QString idColumn() const = 0;
    virtual QStringList valueColumns() const = 0;

private:
    IEditableIndexHost* host;
};

class StrangeWordsIndex : public TableTextIndex {
public:
    using TableTextIndex::TableTextIndex;
    QString indexName() override;
    QString pluralTitle() override;
    QString itemLabel() override;
    QStringList columnTitles() override;

protected:
    QString table() const override;
    QString idColumn() const override;
    QStringList valueColumns() const override;
};

class MatenNamesIndex : public TableTextIndex {
public:
    using TableTextIndex::TableTextIndex;
    QString indexName() override;
    QString pluralTitle() override;
    QString itemLabel() override;
    QStringList columnTitles() override;

protected:
    QString table() const override;
    QString idColumn() const override;
    QStringList valueColumns() const override;
};

class DatesIndex : public TableTextIndex {
public:
    using TableTextIndex::TableTextIndex;
    QString indexName() override;
    QString pluralTitle() override;
    QString itemLabel() override;
    QStringList columnTitles() override;

protected:
    QString table() const override;
    QString idColumn() const override;
    QStringList valueColumns() const override;
};

class PlacesIndex : public TableTextIndex {
public:
    using TableTextIndex::TableTextIndex;
    QString indexName() override;
    QString pluralTitle() override;
    QString itemLabel() override;
    QStringList columnTitles() override;

protected:
    QString table() const override;
    QString idColumn() const override;
    QStringList valueColumns() const override;
};

class CommunitiesIndex : public TableTextIndex {
public:
    using TableTextIndex::TableTextIndex;
    QString indexName() override;
    QString pluralTitle() override;
    QString itemLabel() override;
    QStringList columnTitles() override;

protected:
    QString table() const override;
    QString idColumn() const override;
    QStringList valueColumns() const override;
};
