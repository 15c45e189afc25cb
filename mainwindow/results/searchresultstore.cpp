/*
 * Keeps saved searches as rows of dtSearchResults and reads them back through a cache in memory. A
 * stored row holds its terms as XML and its tree nodes as a blob; readRecord turns both back into
 * a record and has the scope's texts rebuilt from the nodes. Inserting a search that runs inside
 * an earlier result raises that row's RefCount, and releasing or purging it lowers the count
 * again, so changes that touch two rows run in one transaction. getSearchResults fills the cache,
 * and the methods that change rows clear cacheValid so that the next read goes back to the table.
 */
#include "mainwindow/results/searchresultstore.h"

#include "app/applicationservices.h"
#include "app/hadithapplication.h"
#include "core/log.h"
#include "mainwindow/results/searchscope.h"
#include "search/processors/text/textprocessorhost.h"

#include <QDataStream>
#include <QDomDocument>
#include <QDomElement>
#include <QIODevice>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// readRecord reads these columns by position, 0 for ID up to 6 for IsVisible, so a change of order
// here must be made there too. RefCount is left out: the records do not carry it.
const char* const kColumns = "ID, Name, DomainType, DomainID, DomainData, SearchParameters, IsVisible";

QString place(const char* operation)
{
    return QStringLiteral("SearchResultStore::%1").arg(QLatin1String(operation));
}

void logFailure(const char* operation, const QSqlQuery& query)
{
    logMessage(place(operation), query.lastError().text());
}

// Escapes one character at a time, so the ampersands it writes are not escaped again: a&<b becomes
// a&amp;&lt;b. Tab, line feed and carriage return are written as character references because an
// XML parser turns the plain characters into spaces inside an attribute value.
QString escapeAttribute(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

SearchResultStore::SearchResultStore(HadithApplication* app) : app(app) {}

// Checks the connection on each call, so the methods here use what it returns without testing it
// themselves.
QSqlDatabase SearchResultStore::database()
{
    QSqlDatabase db = app->getDatabase();
    if (!db.isValid() || !db.isOpen())
        stopWithFatalMessage(*app->services(),
                             QStringLiteral("SearchResultStore::searchResultbyName could not get database connection"));
    return db;
}

// A failed query is logged and answers false, the same as a missing row.
bool SearchResultStore::exists(const QString& id)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM dtSearchResults WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next()) {
        logFailure("exists", q);
        return false;
    }
    return q.value(0).toInt() == 1;
}

// False stands for a hidden row, a missing row and a failed query alike; callers that must tell
// them apart need exists as well.
bool SearchResultStore::isVisible(const QString& id)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT IsVisible FROM dtSearchResults WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return false;
    return q.value(0).toInt() > 0;
}

bool SearchResultStore::setVisible(const QString& id, bool visible)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("UPDATE dtSearchResults SET IsVisible = ? WHERE ID = ?"));
    q.addBindValue(visible ? 1 : 0);
    q.addBindValue(id);
    if (!q.exec()) {
        logFailure("setVisible", q);
        return false;
    }
    // The cached records carry isVisible, so they are out of date from here on.
    cacheValid = false;
    return true;
}

// Names are compared exactly: a LIKE pattern would take "%" and "_" in a
// name as wildcards and ignore the case of Latin letters, refusing new names
// because of different ones.
QString SearchResultStore::searchResultbyName(const QString& name)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT ID FROM dtSearchResults WHERE Name = ?"));
    q.addBindValue(name);
    if (!q.exec()) {
        logFailure("searchResultbyName", q);
        return QString();
    }
    // When several rows share the name, the id is that of the row the query happens to give first,
    // as no order is asked for.
    if (!q.next())
        return QString();
    return q.value(0).toString();
}

bool SearchResultStore::storeSearchResult(const SearchResultRecord& record)
{
    return insertSearchResult(record.id, record.name, record.terms, record.domain, record.isVisible);
}

// Works in one transaction. An id already in the table only has its name changed and is made
// visible: its terms, scope and domain reference stay as first stored, so the reference is not
// counted twice. A new id gets a row with RefCount 0, and if it ran inside an earlier result, that
// row's count goes up by one. The visible argument matters for a new row only.
bool SearchResultStore::insertSearchResult(const QString& id, const QString& name, const QueryTerms& terms,
                                           const SearchDomain& scope, bool visible)
{
    QSqlDatabase db = database();
    if (!db.transaction()) {
        logMessage(place("insertSearchResult"), db.lastError().text());
        return false;
    }
    // Logs, rolls back and gives false, so that each failing step can leave with a single return.
    // It captures db by reference and is for use inside this transaction only.
    auto fail = [&db](const QSqlQuery& q) {
        logFailure("insertSearchResult", q);
        db.rollback();
        return false;
    };

    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM dtSearchResults WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return fail(q);
    if (q.value(0).toInt() > 0) {
        // Stored hidden as the domain of a later search: shown under the new name.
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE dtSearchResults SET IsVisible = 1, Name = ? WHERE ID = ?"));
        u.addBindValue(name);
        u.addBindValue(id);
        if (!u.exec())
            return fail(u);
        if (!db.commit())
            return fail(u);
        cacheValid = false;
        return true;
    }

    const QByteArray blob = writeDomainData(scope.dataKind, scope.domainData);
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("INSERT INTO dtSearchResults (ID, Name, DomainType, DomainID, DomainData, "
                               "SearchParameters, IsVisible, RefCount) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"));
    ins.addBindValue(id);
    ins.addBindValue(name);
    ins.addBindValue(scope.domainType);
    // A null QString would be bound as SQL NULL, so a literal is bound in its place.
    ins.addBindValue(scope.domainId.isNull() ? QLatin1String("") : scope.domainId);
    // A search without chosen nodes has an empty blob, bound as a NULL of byte array type;
    // readDomainData takes it back as mode 2 with no nodes.
    ins.addBindValue(blob.isEmpty() ? QVariant(QVariant::ByteArray) : QVariant(blob));
    ins.addBindValue(writeParameters(terms));
    ins.addBindValue(visible ? 1 : 0);
    if (!ins.exec())
        return fail(ins);

    if (scope.domainType == SearchDomain::EarlierResult) {
        QSqlQuery ref(db);
        ref.prepare(QStringLiteral("UPDATE dtSearchResults SET RefCount = RefCount + 1 WHERE ID = ?"));
        ref.addBindValue(scope.domainId);
        if (!ref.exec())
            return fail(ref);
        // An UPDATE that matches no row is not an SQL error, so the affected rows are counted.
        // Without a domain row the insert is undone too, or the new row would name a domain that
        // does not exist.
        if (ref.numRowsAffected() < 1) {
            logMessage(place("insertSearchResult"), QStringLiteral("no domain row %1").arg(scope.domainId));
            db.rollback();
            return false;
        }
    }
    cacheValid = false;
    if (!db.commit())
        return fail(ins);
    return true;
}

// Supplies the transaction that releaseSearchResult needs: that method may have changed several
// rows before it fails, and the rollback here undoes them together.
bool SearchResultStore::deleteSearchResult(const QString& id)
{
    QSqlDatabase db = database();
    if (!db.transaction()) {
        logMessage(place("deleteSearchResult"), db.lastError().text());
        return false;
    }
    if (releaseSearchResult(id, db) && db.commit())
        return true;
    db.rollback();
    cacheValid = false;
    return false;
}

// Works in rounds, since deleting a row can leave its domain row unused. With hidden C run inside
// hidden B, C at RefCount 0 and B at 1, the first round deletes C and takes B to 0, the second
// deletes B, the third finds nothing, and the result is 2.
int SearchResultStore::purgeUnusedHidden(const QSet<QString>& keep)
{
    QSqlDatabase db = database();
    if (!db.transaction()) {
        logMessage(place("purgeUnusedHidden"), db.lastError().text());
        return -1;
    }
    auto fail = [&](const QSqlQuery& q) {
        logFailure("purgeUnusedHidden", q);
        db.rollback();
        cacheValid = false;
        return -1;
    };
    int deleted = 0;
    // Each round deletes at least one row, so the rounds end.
    for (;;) {
        struct Row {
            QString id;
            int domainType;
            QString domainId;
        };
        QList<Row> unused;
        {
            // The query lives in its own block, so it is finished before the rows it listed are
            // deleted.
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT ID, DomainType, DomainID FROM dtSearchResults "
                                       "WHERE IsVisible = 0 AND RefCount <= 0")))
                return fail(q);
            // A kept row also keeps its reference, so the domain row it runs in stays above
            // RefCount 0 and is not picked up in a later round.
            while (q.next())
                if (!keep.contains(q.value(0).toString()))
                    unused.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toString()});
        }
        if (unused.isEmpty())
            break;
        for (const Row& row : unused) {
            QSqlQuery del(db);
            del.prepare(QStringLiteral("DELETE FROM dtSearchResults WHERE ID = ?"));
            del.addBindValue(row.id);
            if (!del.exec())
                return fail(del);
            ++deleted;
            if (row.domainType != SearchDomain::EarlierResult || row.domainId.isEmpty())
                continue;
            QSqlQuery dec(db);
            // The condition on RefCount stops the count from going below 0. A domain row that is
            // already gone matches nothing, which is not a failure.
            dec.prepare(
                QStringLiteral("UPDATE dtSearchResults SET RefCount = RefCount - 1 WHERE ID = ? AND RefCount > 0"));
            dec.addBindValue(row.domainId);
            if (!dec.exec())
                return fail(dec);
        }
    }
    if (!db.commit()) {
        logMessage(place("purgeUnusedHidden"), db.lastError().text());
        db.rollback();
        cacheValid = false;
        return -1;
    }
    if (deleted > 0)
        cacheValid = false;
    return deleted;
}

// Opens no transaction of its own and can return false after some rows have changed, so the caller
// must hold one on db and roll it back. Follows the chain of domains upwards: if visible A ran
// inside hidden B and nothing else uses B, A is deleted, B's count goes from 1 to 0, and the loop
// goes round again to delete B.
bool SearchResultStore::releaseSearchResult(const QString& id, QSqlDatabase db)
{
    // A damaged chain could lead back to a row already passed; each row is
    // released at most once per call.
    QSet<QString> passed;
    QString current = id;
    for (;;) {
        if (passed.contains(current)) {
            logMessage(place("releaseSearchResult"),
                       QStringLiteral("the chain of %1 comes back to %2").arg(id, current));
            return false;
        }
        passed.insert(current);

        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT IsVisible, RefCount, DomainType, DomainID FROM dtSearchResults WHERE ID = ?"));
        q.addBindValue(current);
        if (!q.exec() || !q.next())
            return false;
        const int visible = q.value(0).toInt();
        const int refCount = q.value(1).toInt();
        const int domainType = q.value(2).toInt();
        const QString domainId = q.value(3).toString();
        q.finish();

        // Other searches still run inside this row, so it has to stay. A visible row is hidden;
        // one already hidden needs no change, and both count as success.
        if (refCount > 0) {
            if (visible != 1)
                return true;
            QSqlQuery hide(db);
            hide.prepare(QStringLiteral("UPDATE dtSearchResults SET IsVisible = 0 WHERE ID = ?"));
            hide.addBindValue(current);
            if (!hide.exec())
                return false;
            cacheValid = false;
            return true;
        }

        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM dtSearchResults WHERE ID = ?"));
        del.addBindValue(current);
        if (!del.exec())
            return false;
        cacheValid = false;
        if (domainType != SearchDomain::EarlierResult || domainId.isEmpty())
            return true;

        // The row itself is deleted by now; what remains is to give up its reference. If the
        // domain row no longer exists there is nothing to count down, and the release ends as a
        // success.
        QSqlQuery dom(db);
        dom.prepare(QStringLiteral("SELECT RefCount, IsVisible FROM dtSearchResults WHERE ID = ?"));
        dom.addBindValue(domainId);
        if (!dom.exec())
            return false;
        if (!dom.next())
            return true;
        const int domainRefs = dom.value(0).toInt();
        const int domainVisible = dom.value(1).toInt();
        dom.finish();

        QSqlQuery dec(db);
        dec.prepare(QStringLiteral("UPDATE dtSearchResults SET RefCount = ? WHERE ID = ?"));
        // Never stores less than 0: a count of 3 becomes 2, while 1 and 0 both become 0.
        dec.addBindValue(domainRefs >= 2 ? domainRefs - 1 : 0);
        dec.addBindValue(domainId);
        if (!dec.exec())
            return false;
        // The chain stops at a domain row that another search still uses or that is itself shown.
        if (domainRefs >= 2 || domainVisible == 1)
            return true;
        // The hidden domain row was kept only for this one: released in turn.
        current = domainId;
    }
}

// Answers from the cache while it is valid. A failed query gives an empty list and leaves the
// cache invalid, so the next call asks the table again.
QList<SearchResultRecord> SearchResultStore::getSearchResults()
{
    if (cacheValid)
        return cache.values();
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT %1 FROM dtSearchResults ORDER BY ID").arg(QLatin1String(kColumns)))) {
        logFailure("getSearchResults", q);
        return QList<SearchResultRecord>();
    }
    QMap<QString, SearchResultRecord> rows;
    while (q.next()) {
        SearchResultRecord record;
        if (!readRecord(q, record)) {
            // One damaged row costs only itself, not every saved search.
            logMessage(place("getSearchResults"),
                       QStringLiteral("row %1 is unreadable and left out").arg(q.value(0).toString()));
            continue;
        }
        rows.insert(record.id, record);
    }
    cache = rows;
    cacheValid = true;
    return cache.values();
}

// With a valid cache the table is not asked at all, so any new code that writes to dtSearchResults
// must clear cacheValid or this returns old records. Without one it reads the single row and does
// not fill the cache. False covers missing and unreadable rows.
bool SearchResultStore::getSearchResult(const QString& id, SearchResultRecord& out)
{
    if (cacheValid) {
        const auto it = cache.constFind(id);
        if (it == cache.constEnd())
            return false;
        out = it.value();
        return true;
    }
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT %1 FROM dtSearchResults WHERE ID = ?").arg(QLatin1String(kColumns)));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return false;
    return readRecord(q, out);
}

QString SearchResultStore::writeParameters(const QueryTerms& terms)
{
    QString xml = QStringLiteral("<Parameters>");
    for (const QueryTerm& term : terms) {
        xml += QLatin1String("<Term>");
        // The two-argument form of arg replaces both places in one pass, so a key that itself
        // contains %2 is not filled with the value, as two chained calls would do.
        for (auto it = term.constBegin(); it != term.constEnd(); ++it)
            xml += QStringLiteral("<Param Key=\"%1\" Value=\"%2\"/>")
                       .arg(escapeAttribute(it.key()), escapeAttribute(it.value()));
        xml += QLatin1String("</Term>");
    }
    xml += QLatin1String("</Parameters>");
    return xml;
}

// Appends to terms without clearing it, so callers pass an empty list. Elements with other names
// are skipped, and a missing Key or Value is read as a null string.
bool SearchResultStore::readParameters(const QString& xml, QueryTerms& terms)
{
    QDomDocument doc;
    doc.setContent(xml);
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("Parameters"))
        return false;
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement term = n.toElement();
        if (term.isNull() || term.tagName() != QLatin1String("Term"))
            continue;
        QueryTerm map;
        for (QDomNode p = term.firstChild(); !p.isNull(); p = p.nextSibling()) {
            const QDomElement param = p.toElement();
            if (param.isNull() || param.tagName() != QLatin1String("Param"))
                continue;
            const QString key =
                param.hasAttribute(QStringLiteral("Key")) ? param.attribute(QStringLiteral("Key")) : QString();
            const QString value =
                param.hasAttribute(QStringLiteral("Value")) ? param.attribute(QStringLiteral("Value")) : QString();
            // A key given twice makes the whole text count as damaged. The term being read is
            // dropped, but those before it are already in terms, and readRecord goes on with them.
            if (map.contains(key))
                return false;
            map.insert(key, value);
        }
        terms.append(map);
    }
    return true;
}

// Writes the mode and then the node ids as big-endian 32-bit integers: mode 1 with node 5 gives
// the eight bytes 00 00 00 01 00 00 00 05. Without nodes the mode is not written either. Byte
// order and stream version must match readDomainData, or stored rows become unreadable.
QByteArray SearchResultStore::writeDomainData(int mode, const QList<int>& nodeIds)
{
    QByteArray blob;
    if (nodeIds.isEmpty())
        return blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out.setByteOrder(QDataStream::BigEndian);
    out << qint32(mode);
    for (int id : nodeIds)
        out << qint32(id);
    return blob;
}

// Reverses writeDomainData: a 12-byte blob holding 1, 7, 9 gives mode 1 and nodes 7 and 9, while
// one of 10 bytes is refused. nodeIds is cleared at the start, whatever the outcome.
bool SearchResultStore::readDomainData(const QByteArray& blob, int& mode, QList<int>& nodeIds)
{
    nodeIds.clear();
    if (blob.isEmpty()) {
        mode = 2;
        return true;
    }
    if (blob.size() % 4 != 0)
        return false;
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_4_6);
    in.setByteOrder(QDataStream::BigEndian);
    qint32 first = 0;
    in >> first;
    if (first != 1 && first != 2)
        return false;
    mode = first;
    while (!in.atEnd()) {
        qint32 id = 0;
        in >> id;
        if (in.status() != QDataStream::Ok)
            return false;
        nodeIds.append(id);
    }
    return true;
}

// Expects a query standing on a row selected with kColumns. Damaged terms are logged and the
// record is kept with those that could be read; a damaged blob or a scope whose texts cannot be
// had makes the read fail. The record is built aside, so out stays unchanged on failure.
bool SearchResultStore::readRecord(QSqlQuery& query, SearchResultRecord& out)
{
    int mode = 2;
    QList<int> nodeIds;
    if (!readDomainData(query.value(4).toByteArray(), mode, nodeIds))
        return false;
    QueryTerms terms;
    if (!readParameters(query.value(5).toString(), terms))
        logMessage(
            place("readRecord"),
            QStringLiteral("the terms of %1 are damaged; %2 read").arg(query.value(0).toString()).arg(terms.size()));
    const Ref<QueryResult> set = searchscope::storedTreeTexts(app, nodeIds, mode);
    if (set.isNull())
        return false;

    SearchResultRecord record;
    record.id = query.value(0).toString();
    record.name = query.value(1).toString();
    record.domain.domainType = query.value(2).toInt();
    record.domain.domainId = query.value(3).toString();
    record.domain.domainData = nodeIds;
    record.domain.dataKind = mode;
    record.domain.scope = set;
    record.domain.isNull = false;
    record.terms = terms;
    record.isVisible = query.value(6).toInt() == 1;
    record.isNull = false;
    out = record;
    return true;
}
