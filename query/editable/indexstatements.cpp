/*
 * Builds and runs the SQL that reads, edits and merges the items of an index. Item texts live in a
 * table the caller names, while dtRelations ties item ids to word ranges in texts, under the
 * IndexID looked up in dtIndices. A change touches just the item's own row, a merge just the
 * relations. The database functions first get an open connection from the host; a failure comes
 * back as false or an empty list, which can also mean that nothing was found.
 */
#include "query/editable/indexstatements.h"

#include "query/editable/editableindexhost.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The host's connection when it is open.
bool openDatabase(IEditableIndexHost* host, QSqlDatabase& db)
{
    if (!host)
        return false;
    db = host->database();
    return db.isOpen();
}

// Holds a placeholder of its own, so a statement that embeds it must bind the index name at that
// position. An unknown name makes the subquery NULL, which equals nothing: the statement runs
// without error and matches no rows.
const char* const kIndexIdOfName = "(select IndexID from dtIndices where IndexName = ?)";

} // namespace

IEditableIndexHost::~IEditableIndexHost() = default;

QList<IndexItem> listIndexItems(IEditableIndexHost* host, const QString& indexName, const QString& table,
                                const QString& idColumn, const QStringList& valueColumns)
{
    QList<IndexItem> items;
    QSqlDatabase db;
    if (!openDatabase(host, db)) {
        if (host)
            host->writeLog(QStringLiteral("Failed to connect to database"));
        return items;
    }
    // One arg() call with all the texts fills the markers in a single pass, so a % inside a text
    // is not expanded again. The value columns appear twice, as the result and as the sort order:
    // Root first, then WordText, for example.
    const QString sql = QStringLiteral("select %1, %2 from %3 where %1 in (select EntityID from dtRelations where "
                                       "IndexID = %4) order by %5")
                            .arg(idColumn, valueColumns.join(QStringLiteral(", ")), table,
                                 QLatin1String(kIndexIdOfName), valueColumns.join(QStringLiteral(", ")));
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    if (ok) {
        query.addBindValue(indexName);
        ok = query.exec();
    }
    if (!ok) {
        host->writeLog(QStringLiteral("Failed to execute query\r\n%1").arg(sql));
        qDebug() << sql << query.lastError().text();
        return items;
    }
    while (query.next()) {
        IndexItem item;
        item.id = query.value(0).toInt();
        for (int i = 1; i <= valueColumns.size(); ++i)
            item.values << query.value(i).toString();
        items << item;
    }
    return items;
}

QStringList headWordList(const QString& headWords)
{
    QString text = headWords;
    // The blank keeps an empty word in the list; the split drops empty parts, and later words
    // would move down a position. "<w>a</w><w></w><w>b</w>" gives "a", " ", "b", so b stays at
    // position 2.
    text.replace(QStringLiteral("<w></w>"), QStringLiteral("<w> </w>"));
    text.remove(QStringLiteral("</w>"));
    return text.trimmed().split(QStringLiteral("<w>"), Qt::SkipEmptyParts);
}

QString occurrencePiece(const QStringList& words, int rangeStart, int rangeEnd)
{
    // Three words of context on each side, cut at the ends of the text. With ten words and the
    // range 4 to 5, from is 1 and to is 8: ".. w1 w2 w3 $w4 w5# w6 w7 w8  .. ". An empty word list
    // makes to -1, so the loop adds nothing.
    const int from = qMax(rangeStart - 3, 0);
    const int to = qMin(rangeEnd + 3, words.size() - 1);
    QString piece;
    if (from > 0)
        piece += QStringLiteral(".. ");
    for (int p = from; p <= to; ++p) {
        if (p == rangeStart)
            piece += QLatin1Char('$');
        piece += words.at(p);
        if (p == rangeEnd)
            piece += QLatin1Char('#');
        piece += QLatin1Char(' ');
    }
    if (to < words.size() - 1)
        piece += QStringLiteral(" .. ");
    return piece;
}

QList<IndexOccurrence> listIndexItemOccurrences(IEditableIndexHost* host, const QString& indexName, int itemId)
{
    QList<IndexOccurrence> result;
    QSqlDatabase db;
    if (!openDatabase(host, db))
        return result;
    // Reading order; within a text the ranges in word order.
    const QString sql = QStringLiteral("select r.TextNumber, r.RangeStart, r.RangeEnd from dtRelations r "
                                       "join dtText t on t.TextNumber = r.TextNumber "
                                       "join dtContentIndex c on c.ID = t.ContentNodeID "
                                       "where r.IndexID = %1 and r.EntityID = ? "
                                       "order by t.REFID, c.StartSerial, t.CNOrderNumber, r.TextNumber, r.RangeStart")
                            .arg(QLatin1String(kIndexIdOfName));
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    if (ok) {
        // Binding goes by position: the index name belongs to the subquery, which comes first in
        // the statement.
        query.addBindValue(indexName);
        query.addBindValue(itemId);
        ok = query.exec();
    }
    if (!ok) {
        qDebug() << sql << query.lastError().text();
        return result;
    }
    IndexOccurrence current;
    current.textNumber = -1;
    QStringList words;
    while (query.next()) {
        const int textNumber = query.value(0).toInt();
        // The sort order keeps the rows of one text together, so a new number closes one entry and
        // opens the next. Rows for texts 5, 5, 8 give two entries, the first with two pieces;
        // title and words are fetched once for each.
        if (textNumber != current.textNumber) {
            if (current.textNumber != -1)
                result << current;
            current = IndexOccurrence();
            current.textNumber = textNumber;
            current.title = host->getTextTitle(textNumber);
            current.snippet = QStringLiteral(" ");
            words = headWordList(host->getTextHeadWords(textNumber));
        }
        current.snippet += occurrencePiece(words, query.value(1).toInt(), query.value(2).toInt());
    }
    // The loop stores an entry only when the next text begins, so the last one is added here.
    // Without rows the number is still -1.
    if (current.textNumber != -1)
        result << current;
    return result;
}

bool applyIndexItemChange(IEditableIndexHost* host, const QString& table, const QString& idColumn,
                          const QStringList& valueColumns, const IndexItem& item)
{
    // A short or long value list would shift values into the wrong columns.
    if (item.values.size() != valueColumns.size() || valueColumns.isEmpty()) {
        qDebug() << "applyIndexItemChange:"
                 << "values do not match the columns";
        return false;
    }
    QSqlDatabase db;
    if (!openDatabase(host, db))
        return false;
    QStringList assignments;
    for (const QString& column : valueColumns)
        assignments << column + QStringLiteral(" = ?");
    const QString sql =
        QStringLiteral("update %1 set %2 where %3 = ?").arg(table, assignments.join(QStringLiteral(", ")), idColumn);
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    if (ok) {
        // Values in column order, then the id, as the placeholders stand in the statement.
        for (const QString& value : item.values)
            query.addBindValue(value);
        query.addBindValue(item.id);
        ok = query.exec();
    }
    if (!ok) {
        qDebug() << sql;
        qDebug() << "applyIndexItemChange:" << query.lastError().text();
        return false;
    }
    // An id that names no row saved nothing; saying otherwise would show the
    // editor a change that is not in the database.
    if (query.numRowsAffected() == 0) {
        qDebug() << "applyIndexItemChange:"
                 << "no row with id" << item.id;
        return false;
    }
    return true;
}

namespace {

// Moves one item's relations to another item and leaves the source's row in its own table.
// listIndexItems shows only items with relations, so the source drops out of that list. A source
// without relations changes nothing and still counts as success.
bool mergeOne(QSqlDatabase& db, const QString& indexName, int sourceId, int targetId)
{
    QSqlQuery query(db);
    bool ok = query.prepare(QStringLiteral("update dtRelations set EntityID = ? where IndexID = %1 and EntityID = ?")
                                .arg(QLatin1String(kIndexIdOfName)));
    if (ok) {
        query.addBindValue(targetId);
        query.addBindValue(indexName);
        query.addBindValue(sourceId);
        ok = query.exec();
    }
    if (!ok)
        qDebug() << "mergeIndexItems:" << query.lastError().text();
    return ok;
}

} // namespace

bool mergeIndexItems(IEditableIndexHost* host, const QString& indexName, int sourceId, int targetId)
{
    QSqlDatabase db;
    if (!openDatabase(host, db))
        return false;
    return mergeOne(db, indexName, sourceId, targetId);
}

// The target comes before the sources here, the reverse of the single merge. An empty list changes
// nothing and returns true.
bool mergeIndexItems(IEditableIndexHost* host, const QString& indexName, int targetId, const QList<int>& sourceIds)
{
    QSqlDatabase db;
    if (!openDatabase(host, db))
        return false;
    // All or nothing: a merge cut short would leave the list half merged.
    if (!db.transaction()) {
        qDebug() << "mergeIndexItems:" << db.lastError().text();
        return false;
    }
    for (int sourceId : sourceIds) {
        // With sources 4, 7 and 9, a failure at 7 also undoes the move of 4, and 9 is not tried.
        if (!mergeOne(db, indexName, sourceId, targetId)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        qDebug() << "mergeIndexItems:" << db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}
