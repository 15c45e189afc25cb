/*
 * Turns parsed corpus blocks into a Corpus and stops at the first inconsistency. loadCorpus
 * gathers the blocks of all files, and buildCorpus then works in two passes. The first converts
 * each block by its kind and looks only at its shape and numbers; the second checks ids and
 * cross-references over the whole, so a text may name a person from a later file. Once everything
 * agrees, assignSerials numbers the content nodes. On failure the corpus may be left partly
 * filled.
 */
#include "corpus.h"

#include "corpusfile.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace sampledata {

const QList<QPair<int, QString>>& indexNames()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QList<QPair<int, QString>> names = {
        {1, QStringLiteral("verses")},        {2, QStringLiteral("poet")},       {3, QStringLiteral("garh")},
        {4, QStringLiteral("strange-words")}, {5, QStringLiteral("places")},     {6, QStringLiteral("dates")},
        {7, QStringLiteral("communities")},   {8, QStringLiteral("matenNames")},
    };
    return names;
}

// Compares whole names, case included: "poet" gives 2, "Poet" gives -1.
int indexIdOf(const QString& name)
{
    for (const auto& p : indexNames())
        if (p.second == name)
            return p.first;
    return -1;
}

namespace {

// Blanks around the number are accepted, an empty string is not. A failed conversion also stores 0
// in out, so callers have to go by the result and not by the value.
bool toInt(const QString& s, int* out)
{
    bool ok = false;
    *out = s.trimmed().toInt(&ok);
    return ok;
}

// Carries the caller's error string through the converters. fail() returns false each time, so a
// converter can set the message, prefixed with the block's place, and leave in one statement.
struct Ctx {
    QString* error;
    bool fail(const CorpusBlock& b, const QString& msg)
    {
        *error = b.where() + ": " + msg;
        return false;
    }
};

// Converts the first n cells of a row that must have exactly the given number of cells; the others
// stay text for the caller. out needs room for n numbers. With n = 2 and cells = 5, "4|1|a|b|c"
// stores 4 and 1.
bool rowInts(Ctx& c, const CorpusBlock& b, const QStringList& row, int n, int* out, int cells)
{
    // Tested before the loop so that row[i] stays in range, which relies on n not exceeding cells.
    if (row.size() != cells)
        return c.fail(b, QStringLiteral("row '%1' needs %2 cells").arg(row.join('|')).arg(cells));
    for (int i = 0; i < n; ++i)
        if (!toInt(row[i], &out[i]))
            return c.fail(b, QStringLiteral("row '%1': cell %2 is not a number").arg(row.join('|')).arg(i + 1));
    return true;
}

// Fills a text from its block without asking whether the ids it names exist; buildCorpus does that
// once all blocks are converted. On false, t may be half filled.
bool readText(Ctx& c, const CorpusBlock& b, Text* t)
{
    t->number = int(b.id);
    if (t->number <= 0)
        return c.fail(b, "a text needs a number");
    if (!toInt(b.value("book"), &t->book))
        return c.fail(b, "book is not a number");
    // The "0" default lets the line be left out, as an empty value would fail to convert.
    if (!toInt(b.value("node", "0"), &t->node))
        return c.fail(b, "node is not a number");
    if (!toInt(b.value("hadith", "0"), &t->hadith))
        return c.fail(b, "hadith is not a number");
    t->qudsi = b.value("qudsi", "0") == QLatin1String("1");
    // Each chain line becomes a list of its own with the order of its ids kept: "3 7 12" gives 3,
    // 7, 12.
    for (const QString& ch : b.values_of("chain")) {
        QList<int> ids;
        for (const QString& s : ch.split(' ', Qt::SkipEmptyParts)) {
            int id;
            if (!toInt(s, &id))
                return c.fail(b, "chain holds a non-number: " + s);
            ids << id;
        }
        if (ids.isEmpty())
            return c.fail(b, "empty chain");
        t->chains << ids;
    }
    t->famous = b.value("famous");
    for (const QString& tk : b.values_of("takhrij")) {
        const QStringList p = tk.split(' ', Qt::SkipEmptyParts);
        Takhrij x;
        // The size tests come first, so p[0] and p[1] exist when they are read.
        if (p.size() < 2 || p.size() > 3 || !toInt(p[0], &x.index))
            return c.fail(b, "takhrij needs: index link [attachment]");
        x.connId = p[1];
        if (p.size() == 3) {
            if (!toInt(p[2], &x.attachmentNumber))
                return c.fail(b, "attachment is not a number");
            x.attached = 1;
            // The link id gets the letter lam, followed by the attachment number if that is above
            // zero. "5 120 3" gives index 5 and the link 120, lam, 3; "5 120 0" gives 120, lam.
            // Both count as attached.
            x.connId += QString::fromUtf8("ل") + (x.attachmentNumber > 0 ? p[2] : QString());
        }
        t->takhrij << x;
    }
    t->notes = b.values_of("note");
    for (const QString& sp : b.values_of("speaker")) {
        const int blank = sp.indexOf(' ');
        int id;
        // Only the first blank separates, so a name may hold blanks itself: "4 one two" gives poem
        // 4 and "one two". A line that begins with a blank has no number before it and is refused.
        if (blank < 0 || !toInt(sp.left(blank), &id))
            return c.fail(b, "speaker needs: poem name");
        t->speakers << qMakePair(id, sp.mid(blank + 1).trimmed());
    }
    QString err;
    if (!parseBody(b.value("body"), &t->body, &err))
        return c.fail(b, err);
    return true;
}

} // namespace

// Appends to the corpus, so it expects an empty one: entries already there would be checked
// together with the new ones, and a repeated id refused.
bool buildCorpus(const QList<CorpusBlock>& blocks, Corpus* corpus, QString* error)
{
    Ctx c{error};
    for (const CorpusBlock& b : blocks) {
        const QString& k = b.kind;
        if (k == QLatin1String("book")) {
            Book x;
            x.id = int(b.id);
            x.title = b.value("title");
            x.access = b.value("access");
            if (!toInt(b.value("order"), &x.order) || x.title.isEmpty() || x.access.isEmpty())
                return c.fail(b, "a book needs title, access and order");
            corpus->books << x;
        } else if (k == QLatin1String("node")) {
            Node x;
            x.id = int(b.id);
            x.title = b.value("title");
            if (!toInt(b.value("book"), &x.book) || !toInt(b.value("parent", "0"), &x.parent) || x.title.isEmpty())
                return c.fail(b, "a node needs book, parent and title");
            corpus->nodes << x;
        } else if (k == QLatin1String("persons")) {
            // Table kinds hold one record per row, so several blocks of the same kind simply add
            // up.
            for (const QStringList& r : b.rows) {
                int id;
                if (!rowInts(c, b, r, 1, &id, 2))
                    return false;
                corpus->persons << Person{id, r[1]};
            }
        } else if (k == QLatin1String("places") || k == QLatin1String("dates") || k == QLatin1String("communities")
                   || k == QLatin1String("matenNames")) {
            for (const QStringList& r : b.rows) {
                NamedEntity e;
                if (r.size() < 2 || r.size() > 3 || !toInt(r[0], &e.id))
                    return c.fail(b, "row needs: id | name | forms");
                e.name = r[1];
                // The third cell lists forms separated by semicolons: "a; b" gives "a" and "b".
                // Without it the list stays empty.
                if (r.size() == 3)
                    for (const QString& f : r[2].split(';', Qt::SkipEmptyParts))
                        e.forms << f.trimmed();
                // Four kinds share this record type and are kept apart by the block kind, which
                // later serves as the key for mark lookups.
                corpus->named[k] << e;
            }
        } else if (k == QLatin1String("strange-words")) {
            for (const QStringList& r : b.rows) {
                StrangeWord w;
                if (!rowInts(c, b, r, 1, &w.id, 5))
                    return false;
                w.word = r[1];
                w.root = r[2];
                w.meaning = r[3];
                w.source = r[4];
                corpus->strangeWords << w;
            }
        } else if (k == QLatin1String("verses")) {
            for (const QStringList& r : b.rows) {
                // value(0) gives an empty string for a row without cells, where r[0] would be out
                // of range; the size is only tested below.
                const QStringList sa = r.value(0).split(':');
                int s = 0, a = 0;
                if (r.size() != 2 || sa.size() != 2 || !toInt(sa[0], &s) || !toInt(sa[1], &a))
                    return c.fail(b, "row needs: surah:verse | text");
                // Folds both numbers into one id: 2:255 becomes 2255. Ids stay distinct as long as
                // verse numbers are below 1000.
                corpus->verses << Verse{s * 1000 + a, r[1]};
            }
        } else if (k == QLatin1String("poems")) {
            for (const QStringList& r : b.rows) {
                Poem p;
                if (!rowInts(c, b, r, 1, &p.id, 4))
                    return false;
                p.text = r[1];
                p.bahr = r[2];
                p.rhyme = r[3];
                corpus->poems << p;
            }
        } else if (k == QLatin1String("garh-grades")) {
            for (const QStringList& r : b.rows) {
                Grade g;
                if (!rowInts(c, b, r, 1, &g.id, 2))
                    return false;
                g.statement = r[1];
                corpus->grades << g;
            }
        } else if (k == QLatin1String("garh")) {
            for (const QStringList& r : b.rows) {
                int v[4];
                if (!rowInts(c, b, r, 4, v, 4))
                    return false;
                // The cells follow the field order of Garh: id, grade, judger, rawy.
                corpus->garh << Garh{v[0], v[1], v[2], v[3]};
            }
        } else if (k == QLatin1String("connection-indexes")) {
            for (const QStringList& r : b.rows) {
                ConnIndex x;
                if (!rowInts(c, b, r, 1, &x.id, 3))
                    return false;
                x.title = r[1];
                x.name = r[2];
                corpus->connIndexes << x;
            }
        } else if (k == QLatin1String("manuscripts")) {
            for (const QStringList& r : b.rows) {
                int v[2];
                if (!rowInts(c, b, r, 2, v, 5))
                    return false;
                corpus->manuscripts << Manuscript{v[0], v[1], r[2], r[3], r[4]};
            }
        } else if (k == QLatin1String("properties")) {
            for (const auto& kv : b.values)
                corpus->properties << kv;
        } else if (k == QLatin1String("text")) {
            Text t;
            if (!readText(c, b, &t))
                return false;
            corpus->texts << t;
        } else {
            // A misspelt kind stops the load instead of silently dropping its records.
            return c.fail(b, "unknown block kind '" + k + "'");
        }
    }

    // Cross-references.
    auto dup = [&](const QString& what, int id) {
        *error = QStringLiteral("%1 %2 is defined twice").arg(what).arg(id);
        return false;
    };
    // Ids seen so far. The order of the checks matters: books are complete before nodes refer to
    // them, and grades and persons before garh does.
    QSet<int> books, persons, poems, grades, garhIds, connIdx, verses, strange, textNos;
    QHash<int, Node> nodes;
    for (const Book& b : corpus->books)
        if (books.contains(b.id))
            return dup("book", b.id);
        else
            books << b.id;
    for (const Node& n : corpus->nodes) {
        if (nodes.contains(n.id))
            return dup("node", n.id);
        if (!books.contains(n.book)) {
            *error = QStringLiteral("node %1: unknown book").arg(n.id);
            return false;
        }
        // A node enters the map only after its own check, so a parent is found only if it came
        // earlier. This rules out a node that is its own parent and any cycle, so assignSerials
        // reaches every node from a root.
        if (n.parent != 0 && (!nodes.contains(n.parent) || nodes[n.parent].book != n.book)) {
            *error = QStringLiteral("node %1: parent must come before it, in the same book").arg(n.id);
            return false;
        }
        nodes.insert(n.id, n);
    }
    for (const Person& p : corpus->persons)
        if (persons.contains(p.id))
            return dup("person", p.id);
        else
            persons << p.id;
    for (const Poem& p : corpus->poems)
        if (poems.contains(p.id))
            return dup("poem", p.id);
        else
            poems << p.id;
    for (const Grade& g : corpus->grades)
        if (grades.contains(g.id))
            return dup("grade", g.id);
        else
            grades << g.id;
    for (const ConnIndex& x : corpus->connIndexes)
        if (connIdx.contains(x.id))
            return dup("connection index", x.id);
        else
            connIdx << x.id;
    for (const Verse& v : corpus->verses)
        if (verses.contains(v.id))
            return dup("verse", v.id);
        else
            verses << v.id;
    for (const StrangeWord& w : corpus->strangeWords)
        if (strange.contains(w.id))
            return dup("strange word", w.id);
        else
            strange << w.id;
    for (const Garh& g : corpus->garh) {
        if (garhIds.contains(g.id))
            return dup("garh", g.id);
        garhIds << g.id;
        // The judger and the rawy are both looked up among the persons.
        if (!grades.contains(g.grade) || !persons.contains(g.judger) || !persons.contains(g.rawy)) {
            *error = QStringLiteral("garh %1 names an unknown grade or person").arg(g.id);
            return false;
        }
    }
    QHash<QString, QSet<int>> namedIds;
    for (auto it = corpus->named.cbegin(); it != corpus->named.cend(); ++it)
        for (const NamedEntity& e : it.value()) {
            // Ids need to be unique only within their kind: place 3 and date 3 may both exist.
            if (namedIds[it.key()].contains(e.id))
                return dup(it.key(), e.id);
            namedIds[it.key()] << e.id;
        }
    for (const Manuscript& m : corpus->manuscripts)
        if (!books.contains(m.book)) {
            *error = "manuscript " + m.name + ": unknown book";
            return false;
        }

    for (const Text& t : corpus->texts) {
        const QString where = QStringLiteral("text %1: ").arg(t.number);
        if (textNos.contains(t.number))
            return dup("text", t.number);
        textNos << t.number;
        if (!books.contains(t.book)) {
            *error = where + "unknown book";
            return false;
        }
        // Node 0 stands for no content node and skips the check. Otherwise the node must exist and
        // also belong to the text's own book.
        if (t.node != 0 && (!nodes.contains(t.node) || nodes[t.node].book != t.book)) {
            *error = where + "node not in its book";
            return false;
        }
        for (const auto& ch : t.chains)
            for (int p : ch)
                if (!persons.contains(p)) {
                    *error = where + QStringLiteral("unknown person %1").arg(p);
                    return false;
                }
        for (const Takhrij& x : t.takhrij)
            if (!connIdx.contains(x.index)) {
                *error = where + "unknown connection index";
                return false;
            }
        // Collects the poems quoted in this text for the comparison with its speakers below.
        QSet<int> poemMarks;
        for (const Mark& m : t.body.marks) {
            const int id = int(m.entity);
            bool known;
            if (m.kind == QLatin1String("verses"))
                known = verses.contains(id);
            else if (m.kind == QLatin1String("poet")) {
                // Marks of kind "poet" carry the id of a poem, not of a person.
                known = poems.contains(id);
                poemMarks << id;
            } else if (m.kind == QLatin1String("garh"))
                known = garhIds.contains(id);
            else if (m.kind == QLatin1String("strange-words"))
                known = strange.contains(id);
            else if (m.kind == QLatin1String("places") || m.kind == QLatin1String("dates")
                     || m.kind == QLatin1String("communities") || m.kind == QLatin1String("matenNames"))
                known = namedIds.value(m.kind).contains(id);
            else {
                *error = where + "unknown mark kind " + m.kind;
                return false;
            }
            if (!known) {
                *error = where + QStringLiteral("unknown %1 %2").arg(m.kind).arg(id);
                return false;
            }
        }
        QSet<int> spoken;
        for (const auto& sp : t.speakers)
            spoken << sp.first;
        // Compared as sets, so a poem quoted twice counts once. The check works both ways: with
        // poems 4 and 9 quoted, a speaker for 4 alone fails, and so does a speaker for a poem that
        // is not quoted.
        if (spoken != poemMarks) {
            *error = where + "every quoted poem needs exactly one speaker line";
            return false;
        }
    }
    // Comes last because the walk relies on the parent links checked above.
    assignSerials(corpus);
    return true;
}

// Gives each node an interval from startSerial to endSerial that encloses those of its
// descendants. For a root A with children B and C, and D below B, the result is A 1 to 4, B 2 to
// 3, D 3 to 3, C 4 to 4. A leaf has equal ends, and a second root in the same book goes on with 5.
void assignSerials(Corpus* corpus)
{
    // The lists hold positions in corpus->nodes, while the keys are ids. Appending in file order
    // keeps siblings in that order.
    QHash<int, QList<int>> children; // parent -> child positions, file order
    QHash<int, QList<int>> roots;    // book -> root positions
    QHash<int, int> pos;
    for (int i = 0; i < corpus->nodes.size(); ++i) {
        const Node& n = corpus->nodes[i];
        pos.insert(n.id, i);
        if (n.parent == 0)
            roots[n.book] << i;
        else
            children[n.parent] << i;
    }
    for (auto it = roots.begin(); it != roots.end(); ++it) {
        // Numbering restarts with each book, so a serial identifies a node only together with its
        // book. Roots of one book share the counter and their intervals do not overlap.
        int serial = 0;
        // Iterative pre-order walk: the node's serial on entry, its end after its subtree.
        struct Frame {
            int node;
            int child;
        };
        for (int r : it.value()) {
            // An explicit stack keeps deep trees from using up the call stack. Each frame
            // remembers which child comes next.
            QList<Frame> stack{{r, 0}};
            corpus->nodes[r].startSerial = ++serial;
            while (!stack.isEmpty()) {
                // f refers into the stack, and the append below may move its storage. The child
                // index is therefore advanced, and the child copied to k, before the append.
                Frame& f = stack.last();
                // value() gives an empty list for a leaf without adding a key to the hash; the
                // reference keeps that temporary alive.
                const QList<int>& kids = children.value(corpus->nodes[f.node].id);
                if (f.child < kids.size()) {
                    const int k = kids[f.child++];
                    corpus->nodes[k].startSerial = ++serial;
                    stack.append({k, 0});
                } else {
                    // All children are done, so serial now holds the last number given inside this
                    // subtree.
                    corpus->nodes[f.node].endSerial = serial;
                    stack.removeLast();
                }
            }
        }
    }
}

bool loadCorpus(const QString& folder, Corpus* corpus, QString* error)
{
    QDir dir(folder);
    // Sorting by name fixes the load order. That matters for nodes, whose parent must come first
    // even when it stands in another file.
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    // A folder that does not exist ends up here too, as its listing is empty.
    if (files.isEmpty()) {
        *error = folder + ": no corpus files";
        return false;
    }
    // Blocks of all files are collected before any is converted, so references across files can be
    // resolved.
    QList<CorpusBlock> blocks;
    for (const QString& f : files)
        if (!readCorpusFile(dir.filePath(f), &blocks, error))
            return false;
    return buildCorpus(blocks, corpus, error);
}

} // namespace sampledata
