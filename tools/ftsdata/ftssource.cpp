/*
 * Copies one kind of searchable text from an SQLite database into an FtsIndexWriter and tallies
 * what it passed on. The references table is read first: it opens a collection per book and builds
 * the map from book id to access name. The text or content rows that follow find their collection
 * through that map, and a row whose book is not in it is passed over uncounted.
 */
#include "ftssource.h"

#include "search/fts/ftsindexwriter.h"

#include <QMap>
#include <sqlite3.h>

namespace {

class Statement {
public:
    // A failed prepare leaves stmt null, which sqlite3_finalize accepts, so only ok has to be
    // tested before stepping.
    Statement(sqlite3* db, const char* sql) { ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt); }
    bool ok = false;
    bool next() { return sqlite3_step(stmt) == SQLITE_ROW; }
    qint32 integer(int c) { return sqlite3_column_int(stmt, c); }
    QString text(int c)
    {
        const void* p = sqlite3_column_text16(stmt, c);
        // The size is in bytes and two make a UTF-16 unit, so 10 bytes give 5 units. SQL NULL
        // becomes a null string.
        return p ? QString::fromUtf16(static_cast<const ushort*>(p), sqlite3_column_bytes16(stmt, c) / 2) : QString();
    }

private:
    sqlite3_stmt* stmt = nullptr;
};

} // namespace

bool readFtsSource(const QString& databasePath, const QString& kind, FtsIndexWriter* writer, FtsSourceCounts* counts,
                   QString* error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = QString("cannot open %1: %2").arg(databasePath, QString::fromUtf8(sqlite3_errmsg(db)));
        // A failed open normally still yields a handle, which holds the message and has to be
        // closed.
        sqlite3_close(db);
        return false;
    }
    QMap<qint32, QString> access;
    bool ok = true;
    {
        // The enclosing braces finalize the statement before sqlite3_close, which refuses a
        // connection with live statements.
        Statement refs(db, "select REFID, REFAccessName from dtReferences order by REFID");
        ok = refs.ok;
        while (ok && refs.next()) {
            access.insert(refs.integer(0), refs.text(1));
            writer->addCollection(refs.text(1));
            counts->books++;
        }
    }
    if (ok && kind == "text") {
        Statement texts(db, "select t.TextNumber, t.REFID, x.clearedText, x.ctHeadWords from dtText t "
                            "join dtXmlText x on x.TextNumber = t.TextNumber order by t.REFID, t.TextNumber");
        ok = texts.ok;
        while (ok && texts.next()) {
            auto book = access.constFind(texts.integer(1));
            if (book == access.constEnd())
                continue;
            // One word position per entry of ctHeadWords, so hit positions map to head words.
            const QStringList words = texts.text(2).split(' ', Qt::SkipEmptyParts);
            const int positions = texts.text(3).split(',', Qt::SkipEmptyParts).size();
            // An entry without a word character gets no position, which shifts the later ones.
            const int kept = writer->addWords(*book, texts.integer(0), words);
            // Five words and five positions still count as misaligned when only four words were
            // kept; the text is a record either way.
            if (positions != words.size() || kept != words.size())
                counts->misaligned++;
            counts->records++;
        }
    } else if (ok && kind == "content") {
        Statement nodes(db, "select ID, REFID, NodeTitle from dtContentIndex order by REFID, StartSerial, ID");
        ok = nodes.ok;
        while (ok && nodes.next()) {
            auto book = access.constFind(nodes.integer(1));
            if (book == access.constEnd())
                continue;
            writer->addText(*book, nodes.integer(0), nodes.text(2));
            counts->records++;
        }
    } else if (ok) {
        *error = "unknown kind " + kind;
        sqlite3_close(db);
        return false;
    }
    // The message belongs to the connection, so it is fetched before the close.
    if (!ok)
        *error = QString("query failed on %1: %2").arg(databasePath, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
    return ok;
}
