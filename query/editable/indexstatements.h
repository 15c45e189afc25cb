#pragma once
// The statements behind the editable indexes, shared by the five lists.
// Table and column names are the callers' constants; every value is bound.
// A null host acts as a connection that cannot be opened.
#include <QList>
#include <QString>
#include <QStringList>

class IEditableIndexHost;

struct IndexItem {
    int id = 0;
    QStringList values; // in column order
};

struct IndexOccurrence {
    int textNumber = 0;
    QString title;
    // " " then one piece per occurrence; the item's words between "$" and "#".
    QString snippet;
};

// Items that occur in at least one text, ordered by their values.
QList<IndexItem> listIndexItems(IEditableIndexHost* host, const QString& indexName, const QString& table,
                                const QString& idColumn, const QStringList& valueColumns);
// One entry per text, in reading order.
QList<IndexOccurrence> listIndexItemOccurrences(IEditableIndexHost* host, const QString& indexName, int itemId);
// False also when no row has the item's id.
bool applyIndexItemChange(IEditableIndexHost* host, const QString& table, const QString& idColumn,
                          const QStringList& valueColumns, const IndexItem& item);
bool mergeIndexItems(IEditableIndexHost* host, const QString& indexName, int sourceId, int targetId);
// In one transaction: a failure leaves every source as it was.
bool mergeIndexItems(IEditableIndexHost* host, const QString& indexName, int targetId, const QList<int>& sourceIds);

// The piece of one range (word positions s..e, inclusive) of a text's words.
QString occurrencePiece(const QStringList& words, int rangeStart, int rangeEnd);
// The words of a "<w>...</w>" string; an empty word counts as a blank.
QStringList headWordList(const QString& headWords);
