/*
 * Builds the sample SQLite database from a loaded corpus and, when more texts are asked for than
 * it holds, fills up with synthetic ones spliced from two corpus texts. writeDatabase has
 * writeInto fill a temporary file and then renames it over the target. writeInto first decides on
 * paper, as a list of Plan entries, which texts exist and where they stand, then grows the person
 * and name lists, links the reading order, and only then opens the database and inserts rows. One
 * random generator serves the whole run, so an added, removed or moved draw changes what comes
 * after it. Later steps rely on lists that run parallel to the corpus texts, so the order of those
 * texts must not change on the way.
 */
#include "sampledb.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cmath>
#include <random>

namespace sampledata {

namespace {

// Owns the connection and the statements prepared on it. Errors go to the caller's string, which
// must outlive the object. The methods return false or null on failure, so callers can chain them
// with || and &&.
class Db {
public:
    explicit Db(QString* error) : error_(error) {}
    // Covers the early returns of writeInto: statements are finalized before the connection, since
    // sqlite3_close refuses to close while one is still open. After close() there is nothing left
    // to do here.
    ~Db()
    {
        for (auto& s : statements_)
            sqlite3_finalize(s);
        if (db_)
            sqlite3_close(db_);
    }
    bool open(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK)
            return fail("open " + path);
        return true;
    }
    // Runs one or more statements separated by semicolons, which is how the whole schema goes in.
    // The error quotes only the first 200 characters of the SQL.
    bool exec(const QString& sql)
    {
        char* msg = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            *error_ = QString::fromUtf8(msg ? msg : "error") + " in: " + sql.left(200);
            sqlite3_free(msg);
            return false;
        }
        return true;
    }
    // A prepared insert, kept for the whole run.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            fail(QString::fromUtf8(sql));
            return nullptr;
        }
        statements_.push_back(st);
        return st;
    }
    // Unlike the destructor this reports a failure, so the caller learns of it before the file is
    // put in place. Clearing the list and the handle keeps the destructor from freeing them twice.
    bool close()
    {
        for (auto& s : statements_)
            sqlite3_finalize(s);
        statements_.clear();
        const int rc = sqlite3_close(db_);
        db_ = nullptr;
        return rc == SQLITE_OK || fail("close");
    }
    // Returns false in every case, so that "condition || fail(...)" gives the result and records
    // the reason in one expression.
    bool fail(const QString& what)
    {
        *error_ = what + ": " + QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "no database");
        return false;
    }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    QString* error_;
    std::vector<sqlite3_stmt*> statements_;
};

// Binds the values in order and runs the statement once.
class Row {
public:
    // The statement is shared by many rows: it must be reset before it can be bound again, and
    // clearing the bindings keeps a value of the previous row from leaking into this one.
    Row(Db& db, sqlite3_stmt* st) : db_(db), st_(st)
    {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Row& operator<<(qint64 v)
    {
        sqlite3_bind_int64(st_, ++i_, v);
        return *this;
    }
    Row& operator<<(int v)
    {
        sqlite3_bind_int64(st_, ++i_, v);
        return *this;
    }
    Row& operator<<(const QByteArray& u)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The QString overload needs this,
        // because its UTF-8 buffer is gone before run() is called.
        sqlite3_bind_text(st_, ++i_, u.constData(), u.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Row& operator<<(const QString& v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(st_, ++i_, u.constData(), u.size(), SQLITE_TRANSIENT);
        return *this;
    }
    // An insert returns no rows, so SQLITE_DONE is the one good result; a broken constraint or a
    // write error goes to fail.
    bool run() { return sqlite3_step(st_) == SQLITE_DONE || db_.fail("insert"); }

private:
    Db& db_;
    sqlite3_stmt* st_;
    int i_ = 0;
};

// One row of dtText with what its body is made of.
struct Plan {
    // next and prev hold text numbers, and 0 stands for no neighbour. A node of 0 means that the
    // text is not placed in the content tree.
    int number = 0, book = 0, node = 0, cnOrder = 0, hadith = 0, next = 0, prev = 0;
    bool qudsi = false;
    int source = -1; // corpus text, or the first half of a synthetic one
    // A negative value marks a corpus text, and the writing loop branches on it.
    int second = -1; // synthetic: the text its second half comes from
    // The text takes words 0 to cutA - 1 of source, then the words of second from cutB to its end.
    int cutA = 0, cutB = 0;
    QString syntheticLink; // takhrij link shared by pairs of synthetic texts
};

// Word positions p at which a text can be cut (words before p | words from p on)
// without splitting an index mark, a quotation or a line of poetry.
QList<int> safeCuts(const Text& t)
{
    const int n = t.body.words.size();
    QVector<bool> ok(n + 1, true);
    bool inQuote = false, inLine = false;
    for (int i = 0; i < n; ++i) {
        for (const Subtoken& s : t.body.words[i].subtokens) {
            if (s.code == kQuranOpen)
                inQuote = true;
            if (s.code == kQuranReference)
                inQuote = false;
            if (s.code == kVerseLineStart)
                inLine = true;
            if (s.code == kVerseLineEnd)
                inLine = false;
        }
        // Judged after the word's subtokens have been read, so a quotation that opens and closes
        // within one word still allows a cut right behind it.
        ok[i + 1] = !inQuote && !inLine;
    }
    // Both ends of a mark belong to it. A mark over words 3 to 5 rules out the cuts 4 and 5, while
    // 3 and 6 stay open.
    for (const Mark& m : t.body.marks)
        for (int p = m.start + 1; p <= m.end; ++p)
            ok[p] = false;
    QList<int> out;
    for (int p = 1; p < n; ++p)
        if (ok[p])
            out << p;
    return out;
}

// Words that a synthetic text may exchange for a lexicon word: plain words
// outside marks, quotations and lines of poetry.
QVector<bool> plainWords(const Text& t)
{
    const int n = t.body.words.size();
    QVector<bool> ok(n, false);
    bool inQuote = false, inLine = false;
    for (int i = 0; i < n; ++i) {
        const Word& w = t.body.words[i];
        bool plain = w.subtokens.size() == 1 && w.subtokens[0].code == kText && !w.head.isEmpty();
        // Openings are read before the word is judged and closings after it, so the words that
        // carry the opening and the closing subtoken both count as inside.
        for (const Subtoken& st : w.subtokens) {
            if (st.code == kQuranOpen)
                inQuote = true;
            if (st.code == kVerseLineStart)
                inLine = true;
        }
        ok[i] = plain && !inQuote && !inLine;
        for (const Subtoken& st : w.subtokens) {
            if (st.code == kQuranReference)
                inQuote = false;
            if (st.code == kVerseLineEnd)
                inLine = false;
        }
    }
    for (const Mark& m : t.body.marks)
        for (int p = m.start; p <= m.end && p < n; ++p)
            ok[p] = false;
    return ok;
}

// The given name of a corpus person: "أبو X" or the first word.
QString givenName(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    if (parts.size() > 1
        && (parts[0] == QString::fromUtf8("أبو") || parts[0] == QString::fromUtf8("أبى")
            || parts[0] == QString::fromUtf8("عبد")))
        return parts[0] + QLatin1Char(' ') + parts[1];
    return parts[0];
}

} // namespace

namespace {

// Fills a new database at tmp, which must not exist yet. It works on a copy of the corpus, because
// nodes, persons and named entities are added to it. On failure it returns false with the reason
// in *error and leaves the unfinished file to the caller.
bool writeInto(const Corpus& corpus, const QString& schemaSql, const QString& tmp, const WriteOptions& options,
               QString* error)
{
    Corpus c = corpus; // nodes grow with the synthetic sections
    std::mt19937 rng(options.seed);

    // Plan the texts: the corpus's own, then the synthetic ones.
    QList<Plan> plans;
    QHash<int, int> nodeIndex;
    for (int i = 0; i < c.nodes.size(); ++i)
        nodeIndex.insert(c.nodes[i].id, i);
    // Counts the texts under each node and so gives the order number within it: 1 for the first.
    // Synthetic texts use the same counter.
    QHash<int, int> orderInNode;
    int maxText = 0, maxNode = 0;
    QHash<int, int> maxHadith;
    for (const Node& n : c.nodes)
        maxNode = std::max(maxNode, n.id);
    for (int i = 0; i < c.texts.size(); ++i) {
        const Text& t = c.texts[i];
        Plan p;
        p.number = t.number;
        p.book = t.book;
        p.node = t.node;
        p.hadith = t.hadith;
        p.qudsi = t.qudsi;
        p.source = i;
        p.cnOrder = t.node ? ++orderInNode[t.node] : 0;
        plans << p;
        maxText = std::max(maxText, t.number);
        // The highest number in each book is kept so that synthetic texts can continue the book's
        // numbering.
        maxHadith[t.book] = std::max(maxHadith.value(t.book), t.hadith);
    }
    const int synthetic = std::max(0, options.totalTexts - int(c.texts.size()));
    if (synthetic > 0) {
        QList<int> usable; // texts with a content node make the templates
        QList<QList<int>> cuts;
        // cuts gets an entry for each text, usable or not, so that it can be indexed by text
        // number in c.texts; usable holds such indexes.
        for (int i = 0; i < c.texts.size(); ++i) {
            cuts << safeCuts(c.texts[i]);
            if (c.texts[i].node != 0 && c.texts[i].hadith > 0)
                usable << i;
        }
        // The draws below take a remainder by the sizes of both lists, so neither may be empty.
        if (usable.isEmpty() || c.books.isEmpty()) {
            *error = QStringLiteral("--scale needs numbered texts placed in the content tree");
            return false;
        }
        // The first parentless node of a book counts as its root. For a book without one the
        // lookup gives 0, and its synthetic sections become roots themselves.
        QHash<int, int> roots; // book -> its root node
        for (const Node& n : c.nodes)
            if (n.parent == 0 && !roots.contains(n.book))
                roots.insert(n.book, n.id);
        QList<int> bookIds;
        for (const Book& b : c.books)
            bookIds << b.id;
        QHash<int, int> perBook, sectionNode, chapterNode;
        // 500 is a multiple of 25, so a new section also starts a new chapter and no chapter spans
        // two sections. Chapter numbers run on through the book: its text k = 500 opens section 2
        // and chapter 21.
        const int kSection = 500, kChapter = 25;
        for (int j = 0; j < synthetic; ++j) {
            // The books take turns, and k counts the synthetic texts of this book alone. With
            // three books, j = 7 goes to the second book as its k = 2.
            const int book = bookIds[j % bookIds.size()];
            const int k = perBook[book]++;
            if (k % kSection == 0) {
                Node s;
                s.id = ++maxNode;
                s.book = book;
                s.parent = roots.value(book);
                s.title = QString::fromUtf8("كتاب الجامع %1").arg(k / kSection + 1);
                c.nodes << s;
                sectionNode[book] = s.id;
            }
            if (k % kChapter == 0) {
                Node ch;
                ch.id = ++maxNode;
                ch.book = book;
                ch.parent = sectionNode[book];
                ch.title = QString::fromUtf8("باب %1").arg(k / kChapter + 1);
                c.nodes << ch;
                chapterNode[book] = ch.id;
            }
            Plan p;
            p.number = ++maxText;
            p.book = book;
            p.node = chapterNode[book];
            p.cnOrder = ++orderInNode[p.node];
            p.hadith = ++maxHadith[book];
            p.source = usable[int(rng() % usable.size())];
            p.second = usable[int(rng() % usable.size())];
            const QList<int>& ca = cuts[p.source];
            const QList<int>& cb = cuts[p.second];
            // Without an allowed cut the first text is used whole, and for the second the cut
            // falls behind its last word, so it adds nothing.
            p.cutA = ca.isEmpty() ? c.texts[p.source].body.words.size() : ca[int(rng() % ca.size())];
            p.cutB = cb.isEmpty() ? c.texts[p.second].body.words.size() : cb[int(rng() % cb.size())];
            // The first two of every five texts share a link number: j = 10 and j = 11 both get
            // 100002, while 12 to 14 get none.
            if (j % 5 < 2 && !c.connIndexes.isEmpty())
                p.syntheticLink = QString::number(100000 + j / 5);
            plans << p;
        }
        // Has to come after the last node is added: the reading order below sorts by startSerial,
        // and the content index stores both serials.
        assignSerials(&c);
    }

    // The indexes grow with the texts: narrators (about 3 for every 100
    // texts, named from the corpus's given names as "A بن B [بن C]"), chains
    // (about two a synthetic text, a third of them met before) and namesakes
    // of the places, dates, communities and named persons (one set for every
    // 1,000 texts), which the synthetic texts' marks point at in turn.
    const int realPersons = c.persons.size();
    QList<int> personIds;
    for (const Person& pr : c.persons)
        personIds << pr.id;
    if (synthetic > 0 && realPersons > 0) {
        // 33,000 texts give a target of 1,000 narrators; a corpus that already has more keeps its
        // own.
        const int target = std::max(realPersons, options.totalTexts / 33);
        QStringList given;
        for (const Person& pr : c.persons) {
            const QString g = givenName(pr.name);
            if (!g.isEmpty() && !given.contains(g))
                given << g;
        }
        QSet<QString> names;
        for (const Person& pr : c.persons)
            names << pr.name;
        int nextId = 0;
        for (const Person& pr : c.persons)
            nextId = std::max(nextId, pr.id);
        const QString ibn = QString::fromUtf8(" بن ");
        // A short list of given names may not yield enough different combinations, so the tries
        // are capped at four for each person wanted, and the list may end below the target.
        for (int tries = 0; c.persons.size() < target && tries < target * 4; ++tries) {
            QString name = given[int(rng() % given.size())] + ibn + given[int(rng() % given.size())];
            // Every third try gets a third name, and so does a two-part name that is already
            // taken. If the longer name is taken as well, the try is dropped, so no added person
            // repeats an existing name.
            if (names.contains(name) || tries % 3 == 2)
                name += ibn + given[int(rng() % given.size())];
            if (names.contains(name))
                continue;
            names << name;
            Person pr;
            pr.id = ++nextId;
            pr.name = name;
            c.persons << pr;
            personIds << pr.id;
        }
    }
    QHash<QString, int> copiesOf;                 // named kind -> sets of namesakes, the real one included
    QHash<QString, QHash<qint64, int>> realIndex; // named kind -> entity -> its place among the real ones
    for (auto it = c.named.begin(); it != c.named.end(); ++it) {
        QList<NamedEntity>& list = it.value();
        const int n = list.size();
        // 5,000 texts give 5 sets, the real one and four of namesakes; below 2,000 only the real
        // one remains.
        const int copies = synthetic > 0 ? std::max(1, options.totalTexts / 1000) : 1;
        copiesOf.insert(it.key(), copies);
        int maxId = 0;
        for (int k = 0; k < n; ++k) {
            realIndex[it.key()].insert(list[k].id, k);
            maxId = std::max(maxId, list[k].id);
        }
        // Namesake j of real entity k has the id maxId + (j - 1) * n + k + 1.
        for (int j = 1; j < copies; ++j)
            for (int k = 0; k < n; ++k) {
                // A copy is made first, since appending may move the elements of the list. It
                // keeps the name and forms and differs only in its id.
                NamedEntity e = list[k];
                e.id = maxId + (j - 1) * n + k + 1;
                list << e;
            }
        // The highest real id goes into the same hash under the kind with "#max" added, where
        // namesake looks it up.
        copiesOf[it.key() + QStringLiteral("#max")] = maxId;
    }
    // Maps a mark's entity to one of its namesakes by the same formula as the ids above. The set
    // depends on the text number alone, so repeated mentions of an entity within a text still
    // agree. Kinds or entities that are not in the named lists come back unchanged.
    auto namesake = [&](const QString& kind, qint64 entity, int textNumber) -> qint64 {
        const int copies = copiesOf.value(kind, 1);
        if (copies <= 1 || !realIndex.value(kind).contains(entity))
            return entity;
        // The 32-bit product wraps on purpose and scatters neighbouring text numbers over the
        // sets. Text 1001 with 5 sets gives j = 3; with 3 real entities and a highest id of 10,
        // the first of them becomes 10 + 2 * 3 + 0 + 1 = 17.
        const int j = int((quint32(textNumber) * 2654435761u) % quint32(copies));
        if (j == 0)
            return entity;
        const int n = realIndex.value(kind).size();
        return copiesOf.value(kind + QStringLiteral("#max")) + qint64(j - 1) * n + realIndex.value(kind).value(entity)
               + 1;
    };

    // The lexicon's words in stored form; a Zipf-like draw favours the first.
    QVector<EncodedWord> lexicon;
    for (const QString& line : options.lexicon) {
        const QString w = line.trimmed();
        if (w.isEmpty() || w.contains(QLatin1Char(' ')))
            continue;
        bool arabic = true;
        for (QChar ch : w)
            arabic = arabic && isArabicWordChar(ch);
        if (!arabic)
            continue;
        ParsedBody one;
        QString ignored;
        // The line must parse to exactly one word without marks, because it later replaces one
        // word in a body. Lines that do not are left out without an error.
        if (!parseBody(w, &one, &ignored) || one.words.size() != 1 || !one.marks.isEmpty())
            continue;
        lexicon << encodeWord(one.words[0]);
    }
    // The draw favours the front of the list, so shuffling keeps the beginning of the word file
    // from being the part that is favoured.
    std::shuffle(lexicon.begin(), lexicon.end(), rng);
    QVector<QVector<bool>> plain;
    for (const Text& t : c.texts)
        plain << plainWords(t);
    // Built from the grown node list, so that the sort below finds the new sections and chapters
    // as well.
    nodeIndex.clear();
    for (int i = 0; i < c.nodes.size(); ++i)
        nodeIndex.insert(c.nodes[i].id, i);

    // Reading order within each book: section serial, then order within the section.
    {
        // Only texts in the content tree are linked; the others keep 0 for both neighbours.
        QList<int> order;
        for (int i = 0; i < plans.size(); ++i)
            if (plans[i].node != 0)
                order << i;
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const Plan& x = plans[a];
            const Plan& y = plans[b];
            if (x.book != y.book)
                return x.book < y.book;
            const int sx = c.nodes[nodeIndex[x.node]].startSerial, sy = c.nodes[nodeIndex[y.node]].startSerial;
            if (sx != sy)
                return sx < sy;
            return x.cnOrder < y.cnOrder;
        });
        // Neighbours are linked only within a book, so its first text has prev 0 and its last has
        // next 0. The bound k + 1 also covers an empty list.
        for (int k = 0; k + 1 < order.size(); ++k) {
            Plan& a = plans[order[k]];
            Plan& b = plans[order[k + 1]];
            if (a.book == b.book) {
                a.next = b.number;
                b.prev = a.number;
            }
        }
    }

    Db db(error);
    if (!db.open(tmp))
        return false;
    if (!db.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;")) || !db.exec(schemaSql)
        || !db.exec(QStringLiteral("BEGIN")))
        return false;

    // The schema must have run by now, because SQLite checks table and column names when it
    // prepares a statement.
    sqlite3_stmt* sRef =
        db.prepare("insert into dtReferences (REFID, RefTitle, REFAccessName, OrderNumber) values (?,?,?,?)");
    sqlite3_stmt* sNode = db.prepare(
        "insert into dtContentIndex (ID, ParentID, REFID, NodeTitle, StartSerial, EndSerial) values (?,?,?,?,?,?)");
    sqlite3_stmt* sText = db.prepare("insert into dtText (TextNumber, REFID, IsHadith, ContentNodeID, CNOrderNumber, "
                                     "CachedHNUM, next, prev, isQodsi) values (?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* sXml = db.prepare("insert into dtXmlText (TextNumber, tokenizedWords, headWords, clearedText, "
                                    "ctHeadWords, subtokens) values (?,?,?,?,?,?)");
    sqlite3_stmt* sIndex = db.prepare("insert into dtIndices (IndexID, IndexName) values (?,?)");
    sqlite3_stmt* sRel =
        db.prepare("insert into dtRelations (TextNumber, IndexID, EntityID, RangeStart, RangeEnd) values (?,?,?,?,?)");
    sqlite3_stmt* sPerson = db.prepare("insert into dtPersons (PersonID, Name) values (?,?)");
    sqlite3_stmt* sChain = db.prepare("insert into dtSanadChains (ChainID) values (?)");
    sqlite3_stmt* sEntry = db.prepare("insert into dtSanadChainEntries (ChainID, PersonID, OrderN) values (?,?,?)");
    sqlite3_stmt* sChainRel =
        db.prepare("insert into dtSanadChainRel (ChainID, TextNumber, OrderNumber) values (?,?,?)");
    sqlite3_stmt* sVerse = db.prepare("insert into dtVerses (VerseID, SouraNum, VerseText) values (?,?,?)");
    sqlite3_stmt* sGrade = db.prepare("insert into dtGarhGrade (GradeID, GradeStatement) values (?,?)");
    sqlite3_stmt* sGarh = db.prepare("insert into dtGarh (GarhID, GradeID, JudgerID, RawyID) values (?,?,?,?)");
    sqlite3_stmt* sWord =
        db.prepare("insert into dtStrangeWords2 (WordID, WordText, Root, Meaning, Source) values (?,?,?,?,?)");
    sqlite3_stmt* sPoem = db.prepare("insert into dtPoetText (PoetTextID, PoetText, Bahr, Rhyme) values (?,?,?,?)");
    sqlite3_stmt* sPoemPos = db.prepare("insert into dtPoetTextPos (PoetTextID, TextNumber, PoetName) values (?,?,?)");
    sqlite3_stmt* sFamous = db.prepare("insert into dtFamous (TextNumber, Subject) values (?,?)");
    sqlite3_stmt* sNote =
        db.prepare("insert into dtMarginalia (TextNumber, MarginaliaText, OrderNumber) values (?,?,?)");
    sqlite3_stmt* sMs =
        db.prepare("insert into dtManuscriptsInfo (RefID, OrderNumber, Name, Title, Info) values (?,?,?,?,?)");
    sqlite3_stmt* sConnIdx = db.prepare("insert into dtConnectionIndex (IndexID, Title, IndexName) values (?,?,?)");
    sqlite3_stmt* sConn = db.prepare("insert into dtConnections (connOrder, IndexID, ConnID, isAttached, "
                                     "attachmentNumber, TextNumber) values (?,?,?,?,?,?)");
    sqlite3_stmt* sProp = db.prepare("insert into dtProperties (name, value) values (?,?)");
    // One test covers the whole group; if several failed, the error text is that of the last one.
    if (!sRef || !sNode || !sText || !sXml || !sIndex || !sRel || !sPerson || !sChain || !sEntry || !sChainRel
        || !sVerse || !sGrade || !sGarh || !sWord || !sPoem || !sPoemPos || !sFamous || !sNote || !sMs || !sConnIdx
        || !sConn || !sProp)
        return false;

    // In the inserts from here on, the order of the << operands must match the column list of the
    // prepared statement, as values are bound by position.
    for (const Book& b : c.books)
        if (!(Row(db, sRef) << b.id << b.title << b.access << b.order).run())
            return false;
    for (const Node& n : c.nodes)
        if (!(Row(db, sNode) << n.id << n.parent << n.book << n.title << n.startSerial << n.endSerial).run())
            return false;
    for (const auto& ix : indexNames())
        if (!(Row(db, sIndex) << ix.first << ix.second).run())
            return false;
    for (const Person& p : c.persons)
        if (!(Row(db, sPerson) << p.id << p.name).run())
            return false;
    // The sura number is the verse id without its last three digits: 2255 gives 2.
    for (const Verse& v : c.verses)
        if (!(Row(db, sVerse) << v.id << v.id / 1000 << v.text).run())
            return false;
    for (const Grade& g : c.grades)
        if (!(Row(db, sGrade) << g.id << g.statement).run())
            return false;
    for (const Garh& g : c.garh)
        if (!(Row(db, sGarh) << g.id << g.grade << g.judger << g.rawy).run())
            return false;
    for (const StrangeWord& w : c.strangeWords)
        if (!(Row(db, sWord) << w.id << w.word << w.root << w.meaning << w.source).run())
            return false;
    for (const Poem& p : c.poems)
        if (!(Row(db, sPoem) << p.id << p.text << p.bahr << p.rhyme).run())
            return false;
    for (const Manuscript& m : c.manuscripts)
        if (!(Row(db, sMs) << m.book << m.order << m.name << m.title << m.info).run())
            return false;
    for (const ConnIndex& x : c.connIndexes)
        if (!(Row(db, sConnIdx) << x.id << x.title << x.name).run())
            return false;
    for (const auto& kv : c.properties)
        if (!(Row(db, sProp) << kv.first << kv.second).run())
            return false;
    // Each entry holds two inserts separated by '|', the first for the entity and the second for
    // its forms, so the SQL itself must not contain that character.
    static const char* namedSql[][2] = {
        {"places", "insert into dtPlaces2 (PlaceID, Name) values (?,?)|insert into dtPlacesForms (PlaceID, PlaceForm) "
                   "values (?,?)"},
        {"dates",
         "insert into dtDates2 (DateID, Name) values (?,?)|insert into dtDatesForms (DateID, DateForm) values (?,?)"},
        {"communities", "insert into dtCommunities2 (CommID, Name) values (?,?)|insert into dtCommunitiesForms "
                        "(CommID, CommForm) values (?,?)"},
        {"matenNames", "insert into dtMatenNames (MatenNameID, Name) values (?,?)|insert into dtMatenNamesForms "
                       "(MatenNameID, MatenNameForm) values (?,?)"},
    };
    for (const auto& ns : namedSql) {
        const QList<QByteArray> two = QByteArray(ns[1]).split('|');
        sqlite3_stmt* main = db.prepare(two[0].constData());
        sqlite3_stmt* forms = db.prepare(two[1].constData());
        if (!main || !forms)
            return false;
        // The lists already include the namesakes, so each of these gets its own row and its own
        // set of forms. A kind that the corpus lacks gives an empty list.
        for (const NamedEntity& e : c.named.value(QString::fromLatin1(ns[0]))) {
            if (!(Row(db, main) << e.id << e.name).run())
                return false;
            for (const QString& f : e.forms)
                if (!(Row(db, forms) << e.id << f).run())
                    return false;
        }
    }

    // Each corpus text's words in stored form, shared by the synthetic texts made from it.
    QVector<QVector<EncodedWord>> encoded;
    for (const Text& t : c.texts) {
        QVector<EncodedWord> e;
        e.reserve(t.body.words.size());
        for (const Word& w : t.body.words)
            e << encodeWord(w);
        encoded << e;
    }

    // Maps a corpus chain, as its list of person ids, to its chain id, so that texts with the same
    // chain share one entry. Made-up chains are kept apart in syntheticChains.
    QMap<QList<int>, int> chainIds;
    QVector<int> syntheticChains;
    int connOrder = 0;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const Plan& p : plans) {
        const Text& src = c.texts[p.source];
        QVector<const EncodedWord*> words;
        QList<Mark> marks;
        QList<QPair<int, QString>> speakers;
        const QVector<EncodedWord>& ea = encoded[p.source];
        // A corpus text goes in whole, with its own marks and speakers and no words exchanged.
        if (p.second < 0) {
            for (const EncodedWord& e : ea)
                words << &e;
            marks = src.body.marks;
            speakers = src.speakers;
        } else {
            const Text& b = c.texts[p.second];
            const QVector<EncodedWord>& eb = encoded[p.second];
            for (int k = 0; k < p.cutA; ++k)
                words << &ea[k];
            for (int k = p.cutB; k < eb.size(); ++k)
                words << &eb[k];
            auto speakerOf = [](const Text& t, int poem) {
                for (const auto& s : t.speakers)
                    if (s.first == poem)
                        return s.second;
                return QString();
            };
            QSet<int> poems;
            // Copies a mark to its place in the new text and notes the speaker of a poem the first
            // time one of its marks comes up, so a poem marked twice still gives one speaker
            // entry.
            auto keep = [&](const Text& t, const Mark& m, int shift) {
                Mark x = m;
                x.start += shift;
                x.end += shift;
                marks << x;
                if (m.kind == QLatin1String("poet") && !poems.contains(int(m.entity))) {
                    poems << int(m.entity);
                    speakers << qMakePair(int(m.entity), speakerOf(t, int(m.entity)));
                }
            };
            for (const Mark& m : src.body.marks)
                if (m.end < p.cutA)
                    keep(src, m, 0);
            // With cutA = 4 and cutB = 6, word 6 of the second text becomes word 4, a shift of -2,
            // and a mark over its words 7 to 8 moves to 5 to 6.
            for (const Mark& m : b.body.marks)
                if (m.start >= p.cutB)
                    keep(b, m, p.cutA - p.cutB);
            for (Mark& m : marks)
                m.entity = namesake(m.kind, m.entity, p.number);
            // A fifth of the plain words come from the lexicon.
            if (!lexicon.isEmpty()) {
                const QVector<bool>& pa = plain[p.source];
                const QVector<bool>& pb = plain[p.second];
                for (int k = 0; k < words.size(); ++k) {
                    // Undoes the shift to find the word's flag in the text it came from: with cutA
                    // = 4 and cutB = 6, position 5 is word 7 of the second text. One word replaces
                    // one word, so the mark ranges still hold.
                    const bool ok = k < p.cutA ? pa.value(k) : pb.value(k - p.cutA + p.cutB);
                    // The power pulls the draw towards the front: 0.5 becomes about 0.177, which
                    // is index 1767 in a list of 10,000. Words that are not plain use up no random
                    // number.
                    if (ok && rng() % 5 == 0)
                        words[k] = &lexicon[int(lexicon.size() * std::pow(unit(rng), 2.5)) % lexicon.size()];
                }
            }
        }
        const WordDataBytes d = joinWords(words);
        // The text row and its body row carry the same text number; a text without a hadith number
        // is stored with IsHadith 0.
        if (!(Row(db, sText) << p.number << p.book << (p.hadith > 0 ? 1 : 0) << p.node << p.cnOrder << p.hadith
                             << p.next << p.prev << (p.qudsi ? 1 : 0))
                 .run()
            || !(Row(db, sXml) << p.number << d.tokenizedWords << d.headWords << d.clearedText << d.ctHeadWords
                               << d.subtokens)
                    .run())
            return false;
        // The marks are already shifted and mapped to namesakes here, so the ranges refer to the
        // words of the text as written.
        for (const Mark& m : marks)
            if (!(Row(db, sRel) << p.number << indexIdOf(m.kind) << m.entity << m.start << m.end).run())
                return false;
        int order = 0;
        if (p.second >= 0 && c.persons.size() > realPersons) {
            // One to three chains: the source's first and last narrators
            // (the compiler's teacher, the companion) around narrators of
            // one neighbourhood of the grown list, or a chain met before.
            const int count = 1 + int(rng() % 3);
            for (int k = 0; k < count; ++k) {
                // About one chain in three is taken from those made before. The first chain of the
                // run cannot be, as the list is still empty.
                if (!syntheticChains.isEmpty() && rng() % 3 == 0) {
                    const int id = syntheticChains[int(rng() % syntheticChains.size())];
                    if (!(Row(db, sChainRel) << id << p.number << ++order).run())
                        return false;
                    continue;
                }
                // The lower bound of 1 keeps the remainder defined for a source without chains;
                // value then returns an empty model and the chain consists of drawn narrators
                // alone.
                const QList<int> model = src.chains.value(int(rng() % std::max(1, int(src.chains.size()))));
                QList<int> chain;
                if (!model.isEmpty())
                    chain << model.first();
                const int base = int(rng() % personIds.size());
                const int middle = 2 + int(rng() % 3);
                for (int m = 0; m < middle; ++m) {
                    // Draws from a window of 300 persons that starts at base and wraps around at
                    // the end of the list. A narrator already in the chain is skipped, so fewer
                    // than middle may be added.
                    const int id = personIds[(base + int(rng() % 300)) % personIds.size()];
                    if (!chain.contains(id))
                        chain << id;
                }
                // In a model of one narrator the last is also the first, which is already in the
                // chain.
                if (model.size() > 1 && !chain.contains(model.last()))
                    chain << model.last();
                // Both containers only grow, by one for each new id, so the sum of their sizes
                // numbers corpus and made-up chains in one run from 1 without repeats. The id must
                // be taken before the chain is added to its container.
                const int id = chainIds.size() + syntheticChains.size() + 1;
                syntheticChains << id;
                if (!(Row(db, sChain) << id).run())
                    return false;
                for (int m = 0; m < chain.size(); ++m)
                    if (!(Row(db, sEntry) << id << chain[m] << m + 1).run())
                        return false;
                if (!(Row(db, sChainRel) << id << p.number << ++order).run())
                    return false;
            }
        }
        // Empty when the block above has made chains for this text. Synthetic texts still come
        // through here with their source's chains if no narrators were added.
        for (const QList<int>& chain :
             (p.second >= 0 && c.persons.size() > realPersons) ? QList<QList<int>>() : src.chains) {
            // value returns 0 for an unknown chain, and ids start at 1, so 0 means that the chain
            // and its entries have yet to be written.
            int id = chainIds.value(chain);
            if (!id) {
                id = chainIds.size() + syntheticChains.size() + 1;
                chainIds.insert(chain, id);
                if (!(Row(db, sChain) << id).run())
                    return false;
                for (int k = 0; k < chain.size(); ++k)
                    if (!(Row(db, sEntry) << id << chain[k] << k + 1).run())
                        return false;
            }
            if (!(Row(db, sChainRel) << id << p.number << ++order).run())
                return false;
        }
        for (const auto& sp : speakers)
            if (!(Row(db, sPoemPos) << sp.first << p.number << sp.second).run())
                return false;
        // A link number is only set when there is a connection index, so last() has an element to
        // return. connOrder runs on through the whole database, shared with the corpus's own
        // connections.
        if (!p.syntheticLink.isEmpty()
            && !(Row(db, sConn) << ++connOrder << c.connIndexes.last().id << p.syntheticLink << 0 << 0 << p.number)
                    .run())
            return false;
        // The famous subject and the recorded connections belong to the corpus text as such, so
        // texts spliced from it do not get them.
        if (p.second < 0) {
            if (!src.famous.isEmpty() && !(Row(db, sFamous) << p.number << src.famous).run())
                return false;
            for (const Takhrij& x : src.takhrij)
                if (!(Row(db, sConn) << ++connOrder << x.index << x.connId << x.attached << x.attachmentNumber
                                     << p.number)
                         .run())
                    return false;
        }
        // A synthetic text takes over only the first note of its first source; mid gives an empty
        // list if there is none.
        const QStringList notes = p.second < 0 ? src.notes : QStringList(src.notes.mid(0, 1));
        for (int k = 0; k < notes.size(); ++k)
            if (!(Row(db, sNote) << p.number << notes[k] << k + 1).run())
                return false;
    }

    // COMMIT has to come before close, since closing the connection would otherwise discard the
    // open transaction. The result of close counts too, because the caller renames the file right
    // after.
    return db.exec(QStringLiteral("COMMIT")) && db.close();
}

} // namespace

// Replaces the database at path only once the new one is complete. Until the rename the old file
// is not touched, so a failed run leaves it as it was.
bool writeDatabase(const Corpus& corpus, const QString& schemaSql, const QString& path, const WriteOptions& options,
                   QString* error)
{
    // Lies next to the target, so both are in the same directory; rename cannot move a file to
    // another file system.
    const QString tmp = path + QStringLiteral(".tmp");
    // A file left from an interrupted run would be opened as it is, and the schema would then meet
    // the tables already in it.
    QFile::remove(tmp);
    if (!writeInto(corpus, schemaSql, tmp, options, error)) {
        QFile::remove(tmp);
        return false;
    }
    // rename(2) replaces the old file in one step.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = "cannot rename " + tmp + " to " + path;
        QFile::remove(tmp);
        return false;
    }
    return true;
}

} // namespace sampledata
