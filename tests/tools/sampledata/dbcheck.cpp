#include "dbcheck.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <sqlite3.h>

namespace dbcheck {

Db::Db(const QString& path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

Db::~Db()
{
    if (db_)
        sqlite3_close(db_);
}

QList<QStringList> Db::rows(const QString& sql) const
{
    QList<QStringList> out;
    sqlite3_stmt* st = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        error_ = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "closed") + " in: " + sql;
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row << (t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString());
        }
        out << row;
    }
    if (rc != SQLITE_DONE)
        error_ = QString::fromUtf8(sqlite3_errmsg(db_)) + " in: " + sql;
    sqlite3_finalize(st);
    return out;
}

QString Db::value(const QString& sql) const
{
    const auto r = rows(sql);
    return r.isEmpty() || r[0].isEmpty() ? QString() : r[0][0];
}

bool Db::exec(const QString& sql) const
{
    char* msg = nullptr;
    const bool ok = db_ && sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg) == SQLITE_OK;
    if (!ok)
        error_ = QString::fromUtf8(msg ? msg : "error");
    sqlite3_free(msg);
    return ok;
}

QStringList parseWords(QString s)
{
    s.replace(QStringLiteral("<w></w>"), QStringLiteral("<w> </w>"));
    s.remove(QStringLiteral("</w>"));
    return s.split(QStringLiteral("<w>"), Qt::SkipEmptyParts);
}

namespace {

// Index name -> (table, id column) of its entries.
const QMap<QString, QPair<QString, QString>>& entityTables()
{
    static const QMap<QString, QPair<QString, QString>> m = {
        {"verses", {"dtVerses", "VerseID"}},
        {"poet", {"dtPoetText", "PoetTextID"}},
        {"garh", {"dtGarh", "GarhID"}},
        {"strange-words", {"dtStrangeWords2", "WordID"}},
        {"places", {"dtPlaces2", "PlaceID"}},
        {"dates", {"dtDates2", "DateID"}},
        {"communities", {"dtCommunities2", "CommID"}},
        {"matenNames", {"dtMatenNames", "MatenNameID"}},
    };
    return m;
}

QSet<int> ids(const Db& db, const QString& sql)
{
    QSet<int> out;
    for (const auto& r : db.rows(sql))
        out << r[0].toInt();
    return out;
}

} // namespace

QStringList check(const Db& db)
{
    QStringList p;
    if (!db.isOpen())
        return {"database does not open"};

    // dtIndices must not have a TextNumber column.
    for (const auto& r : db.rows("PRAGMA table_info('dtIndices')"))
        if (r.value(1).compare("TextNumber", Qt::CaseInsensitive) == 0)
            p << "dtIndices has a TextNumber column";

    const QSet<int> texts = ids(db, "select TextNumber from dtText");
    const QSet<int> books = ids(db, "select REFID from dtReferences");
    if (texts.isEmpty())
        p << "dtText is empty";

    // Content tree: parents in the same book, child ranges inside the parent's.
    QHash<int, QStringList> nodes;
    for (const auto& r : db.rows("select ID, ParentID, REFID, StartSerial, EndSerial, NodeTitle from dtContentIndex"))
        nodes.insert(r[0].toInt(), r);
    for (const auto& n : nodes) {
        const int parent = n[1].toInt();
        if (!books.contains(n[2].toInt()))
            p << "node " + n[0] + ": unknown book";
        if (n[3].toInt() > n[4].toInt())
            p << "node " + n[0] + ": start after end";
        if (parent == 0)
            continue;
        if (!nodes.contains(parent)) {
            p << "node " + n[0] + ": missing parent";
            continue;
        }
        const QStringList& q = nodes[parent];
        if (q[2] != n[2] || n[3].toInt() <= q[3].toInt() || n[4].toInt() > q[4].toInt())
            p << "node " + n[0] + ": not inside its parent " + q[0];
    }

    // Text rows: node, numbers, neighbours.
    QHash<int, QStringList> textRows;
    QSet<QString> bookNumbers;
    for (const auto& r :
         db.rows("select TextNumber, REFID, IsHadith, ContentNodeID, CachedHNUM, next, prev, isQodsi from dtText")) {
        textRows.insert(r[0].toInt(), r);
        const int node = r[3].toInt();
        if (!books.contains(r[1].toInt()))
            p << "text " + r[0] + ": unknown book";
        if (node != 0 && (!nodes.contains(node) || nodes[node][2] != r[1]))
            p << "text " + r[0] + ": node not in its book";
        if ((r[2].toInt() != 0) != (r[4].toInt() > 0))
            p << "text " + r[0] + ": hadith flag and number disagree";
        if (r[4].toInt() > 0) {
            const QString key = r[1] + "/" + r[4];
            if (bookNumbers.contains(key))
                p << "text " + r[0] + ": hadith number used twice in its book";
            bookNumbers << key;
        }
    }
    for (const auto& r : textRows) {
        const int next = r[5].toInt(), prev = r[6].toInt();
        if (next && (!textRows.contains(next) || textRows[next][6] != r[0]))
            p << "text " + r[0] + ": next does not point back";
        if (prev && (!textRows.contains(prev) || textRows[prev][5] != r[0]))
            p << "text " + r[0] + ": prev does not point back";
    }

    // Word data: one row per text, the five strings consistent with each other.
    QHash<int, int> wordCount;
    for (const auto& r :
         db.rows("select TextNumber, tokenizedWords, headWords, clearedText, ctHeadWords, subtokens from dtXmlText")) {
        const int t = r[0].toInt();
        const QString where = "text " + r[0] + ": ";
        if (!texts.contains(t))
            p << where + "word data without a dtText row";
        if (r[1].isEmpty() || r[2].isEmpty() || r[3].isEmpty() || r[4].isEmpty() || r[5].isEmpty()) {
            p << where + "empty word string";
            continue;
        }
        const QStringList tokens = parseWords(r[1]);
        const QStringList heads = parseWords(r[2]);
        const QStringList groups = r[5].split(';');
        wordCount.insert(t, heads.size());
        if (tokens.size() != heads.size() || groups.size() != heads.size()) {
            p << where
                     + QStringLiteral("%1 tokens, %2 head words, %3 sub-token groups")
                           .arg(tokens.size())
                           .arg(heads.size())
                           .arg(groups.size());
            continue;
        }
        for (int i = 0; i < groups.size(); ++i) {
            int sum = 0;
            for (const QString& item : groups[i].split(','))
                sum += item.section(':', 1).toInt();
            if (sum != tokens[i].size())
                p << where + QStringLiteral("sub-tokens of word %1 do not cover it").arg(i);
        }
        const QStringList cleared = r[3].split(' ', Qt::SkipEmptyParts);
        const QStringList pos = QString(r[4]).remove(' ').split(',', Qt::SkipEmptyParts);
        if (cleared.size() != pos.size()) {
            p << where + "cleared words and positions differ in number";
            continue;
        }
        for (int i = 0; i < pos.size(); ++i) {
            const int h = pos[i].toInt();
            if (h < 0 || h >= heads.size() || heads[h] != cleared[i])
                p << where + QStringLiteral("cleared word %1 does not match its head word").arg(i);
        }
    }
    for (int t : texts)
        if (!wordCount.contains(t))
            p << QStringLiteral("text %1: no word data").arg(t);

    // Relations: text, index and entry exist, the range lies inside the text.
    QHash<int, QString> indexNames;
    for (const auto& r : db.rows("select IndexID, IndexName from dtIndices"))
        indexNames.insert(r[0].toInt(), r[1]);
    QHash<QString, QSet<int>> entries;
    for (auto it = entityTables().cbegin(); it != entityTables().cend(); ++it)
        entries.insert(it.key(), ids(db, QStringLiteral("select %1 from %2").arg(it.value().second, it.value().first)));
    QSet<QPair<int, int>> poemUses;
    for (const auto& r : db.rows("select TextNumber, IndexID, EntityID, RangeStart, RangeEnd from dtRelations")) {
        const int t = r[0].toInt(), s = r[3].toInt(), e = r[4].toInt();
        const QString name = indexNames.value(r[1].toInt());
        const QString where = QStringLiteral("relation %1/%2/%3: ").arg(r[0], name, r[2]);
        if (!texts.contains(t))
            p << where + "unknown text";
        if (!entries.contains(name)) {
            p << where + "unknown index";
            continue;
        }
        if (!entries[name].contains(r[2].toInt()))
            p << where + "unknown entry";
        if (s < 0 || s > e || e >= wordCount.value(t))
            p << where + QStringLiteral("range %1-%2 outside the text").arg(s).arg(e);
        if (name == "poet")
            poemUses << qMakePair(r[2].toInt(), t);
    }
    for (const auto& u : poemUses)
        if (db.value(QStringLiteral("select count(*) from dtPoetTextPos where PoetTextID=%1 and TextNumber=%2")
                         .arg(u.first)
                         .arg(u.second))
                .toInt()
            != 1)
            p << QStringLiteral("poem %1 in text %2: needs one speaker row").arg(u.first).arg(u.second);

    // Chains.
    const QSet<int> persons = ids(db, "select PersonID from dtPersons");
    const QSet<int> chains = ids(db, "select ChainID from dtSanadChains");
    for (const auto& r : db.rows("select ChainID, TextNumber from dtSanadChainRel"))
        if (!chains.contains(r[0].toInt()) || !texts.contains(r[1].toInt()))
            p << "chain link " + r.join('/') + ": unknown chain or text";
    QHash<int, QList<int>> orders;
    for (const auto& r :
         db.rows("select ChainID, PersonID, OrderN from dtSanadChainEntries order by ChainID, OrderN")) {
        if (!persons.contains(r[1].toInt()))
            p << "chain " + r[0] + ": unknown person " + r[1];
        orders[r[0].toInt()] << r[2].toInt();
    }
    for (int c : chains) {
        const QList<int> o = orders.value(c);
        if (o.isEmpty())
            p << QStringLiteral("chain %1: no narrators").arg(c);
        for (int i = 0; i < o.size(); ++i)
            if (o[i] != i + 1) {
                p << QStringLiteral("chain %1: narrator orders not 1..n").arg(c);
                break;
            }
    }

    // The other tables' references.
    const QSet<int> grades = ids(db, "select GradeID from dtGarhGrade");
    for (const auto& r : db.rows("select GarhID, GradeID, JudgerID, RawyID from dtGarh"))
        if (!grades.contains(r[1].toInt()) || !persons.contains(r[2].toInt()) || !persons.contains(r[3].toInt()))
            p << "garh " + r[0] + ": unknown grade or person";
    const QSet<int> connIndexes = ids(db, "select IndexID from dtConnectionIndex");
    for (const auto& r : db.rows("select connOrder, IndexID, TextNumber from dtConnections"))
        if (!connIndexes.contains(r[1].toInt()) || !texts.contains(r[2].toInt()))
            p << "connection " + r[0] + ": unknown index or text";
    for (const auto& r : db.rows("select TextNumber from dtFamous union all select TextNumber from dtMarginalia union "
                                 "all select TextNumber from dtPoetTextPos"))
        if (!texts.contains(r[0].toInt()))
            p << "row of text " + r[0] + ": unknown text";
    for (const auto& r : db.rows("select RefID, Name from dtManuscriptsInfo"))
        if (!books.contains(r[0].toInt()))
            p << "manuscript " + r[1] + ": unknown book";
    for (const auto& r : db.rows("select VerseID, SouraNum from dtVerses"))
        if (r[0].toInt() / 1000 != r[1].toInt() || r[1].toInt() < 1 || r[1].toInt() > 114)
            p << "verse " + r[0] + ": surah does not match";
    static const char* forms[][2] = {{"dtPlacesForms", "PlaceID"},
                                     {"dtDatesForms", "DateID"},
                                     {"dtCommunitiesForms", "CommID"},
                                     {"dtMatenNamesForms", "MatenNameID"}};
    static const char* owners[] = {"places", "dates", "communities", "matenNames"};
    for (int i = 0; i < 4; ++i)
        for (const auto& r : db.rows(QStringLiteral("select %1 from %2").arg(forms[i][1], forms[i][0])))
            if (!entries[owners[i]].contains(r[0].toInt()))
                p << QStringLiteral("%1: form of unknown entry %2").arg(forms[i][0], r[0]);

    if (!db.lastError().isEmpty())
        p << "query failed: " + db.lastError();
    return p;
}

} // namespace dbcheck
