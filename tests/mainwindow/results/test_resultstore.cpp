// Saved searches in dtSearchResults and the scope of a search, on the
// application's own copy of the sample database.
#include "tests/testutil/panefixture.h"

#include "app/hadithapplication.h"
#include "core/log.h"
#include "mainwindow/results/searchresultstore.h"
#include "mainwindow/results/searchscope.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

using panetest::app;
using panetest::sqlCount;
using panetest::sqlInts;

namespace {

// Empties the table by SQL and not through a store, so the tests run it before they build their
// store or as their last step. The trigger goes too: a test that stops at a failed ASSERT would
// otherwise leave it behind, and later tests could not change a RefCount.
void clearStore()
{
    QSqlQuery q(app()->getDatabase());
    q.exec(QStringLiteral("DELETE FROM dtSearchResults"));
    q.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_refcount"));
}

// A fresh UUID in braces. Besides naming new rows it serves as an ID that is certain not to be
// stored, as in `store.exists(newId())`.
QString newId()
{
    return QUuid::createUuid().toString();
}

// `unchecked` holds IDs of content tree nodes, not text numbers; with an empty list the whole tree
// is in scope.
SearchDomain treeScope(const QList<int>& unchecked = {})
{
    return searchscope::contentTreeScope(app(), unchecked);
}

// Names the row to search within and leaves `scope` unset: the texts are found only by following
// `domainId` until a record with a scope of its own is reached. Type 2 marks such a domain, where
// treeScope gives type 1.
SearchDomain insideScope(const QString& id)
{
    SearchDomain s;
    s.domainId = id;
    s.dataKind = 0;
    s.domainType = 2;
    s.isNull = false;
    return s;
}

// A query of a single term. The tests here only store and compare it, so the word is a label that
// shows which search a term came from.
QueryTerms term(const QString& word)
{
    return {{{"_entityType", "text"}, {"_connectionType", "and"}, {"searchString", word}}};
}

// IsVisible and RefCount of a row; (-1, -1) when there is none.
QPair<int, int> row(const QString& id)
{
    // Reads the table itself and not through the store, so a stale cache cannot hide what was
    // really written.
    QSqlQuery q(app()->getDatabase());
    q.prepare(QStringLiteral("SELECT IsVisible, RefCount FROM dtSearchResults WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {-1, -1};
    return {q.value(0).toInt(), q.value(1).toInt()};
}

// The numbers are sorted so that two sets compare equal whatever order toArray gives them in. A
// null set gives an empty list.
QList<int> texts(Ref<QueryResult> set)
{
    QList<int> out;
    if (set.isNull())
        return out;
    const Array<int> a = set->toArray();
    for (int i = 0; i < a.size(); ++i)
        out << a[i];
    std::sort(out.begin(), out.end());
    return out;
}

int storedRowsLeft()
{
    return sqlCount(QStringLiteral("SELECT COUNT(*) FROM dtSearchResults"));
}

// Reads the whole log, not just what the current test added. A log that cannot be opened reads as
// empty, so a check that it contains something then fails.
QString logText()
{
    QFile f(logFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(SearchStoreXml, ParametersSurviveEveryCharacterThatNeedsEscaping)
{
    // An XML reader turns a raw tab or line feed in an attribute into a space, and a raw carriage
    // return into a line feed before that. They come back unchanged only if they are written as
    // character references.
    const QString nasty = QStringLiteral("a & b < c > d \" e \t f \n g \r h 'i' حديث");
    // The string is used as a value and also as a key, since both are written as attributes. The
    // empty second term must keep its place between the others.
    const QueryTerms terms{{{"_entityType", "text"}, {"searchString", nasty}, {nasty, "key & value"}},
                           {},
                           {{"_connectionType", "without"}}};
    const QString xml = SearchResultStore::writeParameters(terms);
    EXPECT_FALSE(xml.contains(QLatin1Char('\n')));
    EXPECT_FALSE(xml.contains(QLatin1Char('\t')));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Term></Term>")));
    QueryTerms back;
    ASSERT_TRUE(SearchResultStore::readParameters(xml, back));
    EXPECT_EQ(back, terms);

    // The stored form itself, as other copies of the program read it.
    EXPECT_EQ(SearchResultStore::writeParameters({{{"_connectionType", "and"}, {"_entityType", "text"}}}),
              QStringLiteral("<Parameters><Term><Param Key=\"_connectionType\" Value=\"and\"/>"
                             "<Param Key=\"_entityType\" Value=\"text\"/></Term></Parameters>"));
    // No terms still gives a root element, not an empty string.
    EXPECT_EQ(SearchResultStore::writeParameters({}), QStringLiteral("<Parameters></Parameters>"));
}

// Terms are added one at a time as they are completed, so a failed read returns false but leaves
// the earlier terms in the list.
TEST(SearchStoreXml, DamagedParametersKeepWhatWasReadBefore)
{
    // In the first case the term with a=1 is complete before the second term repeats its key, so
    // one term remains and the half-read one is dropped. In the last case unknown elements are
    // passed over, and a Param without a Key still makes a term.
    const struct {
        const char* xml;
        bool ok;
        int terms;
    } cases[] = {
        {"<Parameters><Term><Param Key=\"a\" Value=\"1\"/></Term><Term><Param Key=\"a\" Value=\"1\"/>"
         "<Param Key=\"a\" Value=\"2\"/></Term></Parameters>",
         false, 1}, // a key twice in one term
        {"<Other/>", false, 0},
        {"not xml at all <", false, 0},
        {"<Parameters><Junk/><Term><Param Value=\"v\"/><Skip/></Term></Parameters>", true, 1},
    };
    for (const auto& c : cases) {
        QueryTerms terms;
        EXPECT_EQ(SearchResultStore::readParameters(QString::fromUtf8(c.xml), terms), c.ok) << c.xml;
        EXPECT_EQ(terms.size(), c.terms) << c.xml;
    }
    QueryTerms missingKey;
    SearchResultStore::readParameters(QStringLiteral("<Parameters><Term><Param Value=\"v\"/></Term></Parameters>"),
                                      missingKey);
    // Stops here if the list is empty, since the next line reads its first element. The value
    // without a key is filed under a null string.
    ASSERT_EQ(missingKey.size(), 1);
    EXPECT_TRUE(missingKey[0].firstKey().isNull());
}

TEST(SearchStoreBlob, DomainDataIsBigEndianModeThenNodes)
{
    // Each number takes four bytes, highest first: mode 2 gives 00000002, node 5 gives 00000005,
    // and node 300 (256 + 44) gives 0000012c.
    const QByteArray blob = SearchResultStore::writeDomainData(2, {5, 300});
    EXPECT_EQ(blob, QByteArray::fromHex("00000002"
                                        "00000005"
                                        "0000012c"));
    // Mode 2 without nodes is written as no bytes at all, and the first case below reads no bytes
    // back as mode 2 without nodes.
    EXPECT_TRUE(SearchResultStore::writeDomainData(2, {}).isEmpty());

    // A lone mode is accepted, as in the second case. Mode 3 is refused even though its length is
    // right. For refused blobs only the return value is checked, so the mode and nodes given there
    // do not matter.
    const struct {
        QByteArray blob;
        bool ok;
        int mode;
        QList<int> nodes;
    } cases[] = {
        {QByteArray(), true, 2, {}},
        {QByteArray::fromHex("00000001"), true, 1, {}},
        {blob, true, 2, {5, 300}},
        {QByteArray::fromHex("00000003"
                             "00000005"),
         false,
         0,
         {}},
        {QByteArray::fromHex("00000002"
                             "0005"),
         false,
         0,
         {}}, // half an integer
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a read that succeeds without setting the mode is
        // noticed.
        int mode = -1;
        QList<int> nodes;
        EXPECT_EQ(SearchResultStore::readDomainData(c.blob, mode, nodes), c.ok) << c.blob.toHex().constData();
        if (c.ok) {
            EXPECT_EQ(mode, c.mode);
            EXPECT_EQ(nodes, c.nodes);
        }
    }
}

TEST(SearchScope, ContentTreeScopeLeavesOutWholeUncheckedBranches)
{
    PANE_APP_OR_FAIL();
    // The text entity holds the texts filed under a node.
    const QList<int> all = sqlInts(QStringLiteral(
        "SELECT TextNumber FROM dtText WHERE ContentNodeID IN (SELECT ID FROM dtContentIndex) ORDER BY TextNumber"));
    ASSERT_FALSE(all.isEmpty());

    SearchDomain everything = treeScope();
    ASSERT_FALSE(everything.isNull);
    EXPECT_EQ(everything.domainType, 1);
    EXPECT_EQ(everything.dataKind, 2);
    EXPECT_TRUE(everything.domainData.isEmpty());
    // QString tells an empty string from a null one, and a bound null string is stored as NULL;
    // this checks for the empty, non-null form.
    EXPECT_TRUE(everything.domainId.isEmpty() && !everything.domainId.isNull());
    EXPECT_EQ(texts(everything.scope), all);

    // One book unchecked: every text of its chapters goes, though they were never loaded.
    const int book = sqlCount(QStringLiteral("SELECT ID FROM dtContentIndex WHERE ParentID = 0 ORDER BY ID"));
    // Collects the book and everything below it from the table itself, as an independent answer to
    // compare with. UNION drops IDs already found, so the recursion would end even if the parents
    // formed a loop.
    const QList<int> underBook =
        sqlInts(QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT %1 UNION SELECT c.ID FROM dtContentIndex c JOIN sub "
                               "ON c.ParentID = sub.id) "
                               "SELECT TextNumber FROM dtText WHERE ContentNodeID IN (SELECT id FROM sub)")
                    .arg(book));
    // If the book held no texts, unchecking it would change nothing and the comparison below would
    // prove nothing.
    ASSERT_FALSE(underBook.isEmpty());
    SearchDomain withoutBook = treeScope({book});
    ASSERT_FALSE(withoutBook.isNull);
    // Only the unchecked node itself is recorded, not the chapters below it.
    EXPECT_EQ(withoutBook.domainData, QList<int>{book});
    // Filled in the order of `all`, which the query sorts by number, so it can be compared
    // directly with the sorted list from texts().
    QList<int> expected;
    for (int t : all)
        if (!underBook.contains(t))
            expected << t;
    EXPECT_EQ(texts(withoutBook.scope), expected);

    // Every root unchecked leaves nothing to search.
    const QList<int> roots = sqlInts(QStringLiteral("SELECT ID FROM dtContentIndex WHERE ParentID = 0"));
    EXPECT_TRUE(treeScope(roots).isNull);
}

TEST(SearchScope, ChainGivesItsTermsNewestFirstOverTheFirstSearchsTexts)
{
    PANE_APP_OR_FAIL();
    // The records live in a map and are reached through a callback, so the chain is followed
    // without any stored rows.
    QMap<QString, SearchResultRecord> records;
    auto add = [&](const QString& id, const QString& word, const SearchDomain& scope) {
        SearchResultRecord r;
        r.id = id;
        r.terms = term(word);
        r.domain = scope;
        r.isNull = false;
        records.insert(id, r);
    };
    // Of all the records only A carries texts; the others just point to another record.
    const SearchDomain first = treeScope({1});
    add("A", "a", first);
    add("B", "b", insideScope("A"));
    add("C", "c", insideScope("B"));
    add("X", "x", insideScope("Y")); // Y is missing
    add("P", "p", insideScope("Q")); // P and Q name each other
    add("Q", "q", insideScope("P"));
    const searchscope::RecordLookup lookup = [&](const QString& id, SearchResultRecord& out) {
        if (!records.contains(id))
            return false;
        out = records.value(id);
        return true;
    };

    QueryTerms terms = term("new");
    // Starting at C, the walk adds "c", goes on to B for "b" and to A for "a". A has a tree scope,
    // so the walk ends there and returns it. `terms` is both input and output: the new term stays
    // in front.
    Ref<QueryResult> set = searchscope::resolveResultChain("C", terms, lookup);
    ASSERT_FALSE(set.isNull());
    EXPECT_TRUE(set == first.scope);
    QStringList words;
    for (const QueryTerm& t : terms)
        words << t.value("searchString");
    EXPECT_EQ(words, (QStringList{"new", "c", "b", "a"}));

    // X is found but its domain Y is not, and P and Q lead back to each other. Both give a null
    // set, and terms met on the way, such as "x", must not be left in the caller's list.
    for (const char* broken : {"X", "P"}) {
        QueryTerms untouched = term("new");
        EXPECT_TRUE(searchscope::resolveResultChain(QString::fromLatin1(broken), untouched, lookup).isNull()) << broken;
        EXPECT_EQ(untouched, term("new")) << broken;
    }
}

TEST(SearchStore, ChainOfHiddenDomainsIsCountedAndReleasedWhole)
{
    PANE_APP_OR_FAIL();
    clearStore();
    SearchResultStore store(app());
    const QString a = newId(), b = newId(), c = newId();
    // A domain has to be stored before the search made inside it: the insert adds one to the
    // domain's RefCount and is refused if that row is missing.
    ASSERT_TRUE(store.insertSearchResult(a, "A", term("a"), treeScope({1}), false));
    ASSERT_TRUE(store.insertSearchResult(b, "B", term("b"), insideScope(a), false));
    ASSERT_TRUE(store.insertSearchResult(c, "C", term("c"), insideScope(b), true));
    // A is counted once for B and B once for C. Only direct users count, so C does not add to A.
    EXPECT_EQ(row(a), qMakePair(0, 1));
    EXPECT_EQ(row(b), qMakePair(0, 1));
    EXPECT_EQ(row(c), qMakePair(1, 0));
    EXPECT_TRUE(store.exists(a));
    EXPECT_FALSE(store.exists(newId()));
    EXPECT_TRUE(store.isVisible(c));
    EXPECT_FALSE(store.isVisible(a));
    // A missing row answers false just as a hidden one does; exists() tells them apart.
    EXPECT_FALSE(store.isVisible(newId()));

    // A search inside a missing row is refused and leaves nothing.
    const QString orphan = newId();
    EXPECT_FALSE(store.insertSearchResult(orphan, "O", term("o"), insideScope(newId()), true));
    EXPECT_EQ(row(orphan), qMakePair(-1, -1));

    // Deleting C takes B and A with it: nothing else used them.
    ASSERT_TRUE(store.deleteSearchResult(c));
    // Removing C takes B from 1 to 0. B is hidden and now unused, so it goes as well and takes A
    // from 1 to 0, which removes A in turn.
    EXPECT_EQ(sqlCount("SELECT COUNT(*) FROM dtSearchResults"), 0);

    // With A saved, A stays visible and no longer used.
    ASSERT_TRUE(store.insertSearchResult(a, "A", term("a"), treeScope(), true));
    ASSERT_TRUE(store.insertSearchResult(b, "B", term("b"), insideScope(a), false));
    ASSERT_TRUE(store.insertSearchResult(c, "C", term("c"), insideScope(b), true));
    ASSERT_TRUE(store.deleteSearchResult(c));
    // The release stops at A: its count fell to 0, but a visible row is kept even when nothing
    // uses it.
    EXPECT_EQ(row(a), qMakePair(1, 0));
    EXPECT_EQ(row(b), qMakePair(-1, -1));

    // Deleting a row that another still uses only hides it.
    ASSERT_TRUE(store.insertSearchResult(b, "B", term("b"), insideScope(a), true));
    ASSERT_TRUE(store.deleteSearchResult(a));
    EXPECT_EQ(row(a), qMakePair(0, 1));
    ASSERT_TRUE(store.deleteSearchResult(a)); // already hidden: nothing changes
    EXPECT_EQ(row(a), qMakePair(0, 1));
    ASSERT_TRUE(store.deleteSearchResult(b));
    // B was the last user of the hidden A, so deleting B also finishes the deletion that had only
    // hidden A.
    EXPECT_EQ(sqlCount("SELECT COUNT(*) FROM dtSearchResults"), 0);
}

TEST(SearchStore, AFailureWhileGivingUpAReferenceRollsTheDeletionBack)
{
    PANE_APP_OR_FAIL();
    clearStore();
    SearchResultStore store(app());
    const QString a = newId(), b = newId();
    ASSERT_TRUE(store.insertSearchResult(a, "A", term("a"), treeScope(), false));
    ASSERT_TRUE(store.insertSearchResult(b, "B", term("b"), insideScope(a), true));
    QSqlQuery q(app()->getDatabase());
    // The trigger fires only on changes of RefCount, so the row's own DELETE or INSERT succeeds
    // and the failure comes at the domain's count. ABORT undoes just the failing statement and
    // leaves the transaction open, so the earlier step is undone only if the store rolls back.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse_refcount BEFORE UPDATE OF RefCount ON dtSearchResults "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    EXPECT_FALSE(store.deleteSearchResult(b));
    EXPECT_EQ(row(b), qMakePair(1, 0)); // the row deleted first is back
    EXPECT_EQ(row(a), qMakePair(0, 1));
    // And an insert whose reference cannot be counted leaves no row.
    const QString c = newId();
    EXPECT_FALSE(store.insertSearchResult(c, "C", term("c"), insideScope(b), true));
    EXPECT_EQ(row(c), qMakePair(-1, -1));
    // Also drops the trigger, which would make later tests fail.
    clearStore();
}

TEST(SearchStore, PurgeDropsHiddenRowsNothingUsesAndNeverASavedOne)
{
    PANE_APP_OR_FAIL();
    clearStore();
    SearchResultStore store(app());
    const QString saved = newId(), usedBySaved = newId(), savedInside = newId();
    const QString a = newId(), b = newId(), c = newId();
    const QString kept = newId(), keptDomain = newId();
    const QString overSaved = newId();
    // A saved search and a saved search inside a hidden one: untouched.
    ASSERT_TRUE(store.insertSearchResult(saved, "S", term("s"), treeScope(), true));
    ASSERT_TRUE(store.insertSearchResult(usedBySaved, "H", term("h"), treeScope({1}), false));
    ASSERT_TRUE(store.insertSearchResult(savedInside, "V", term("v"), insideScope(usedBySaved), true));
    // A <- B <- C, all hidden, C used by nothing stored: the chain goes whole.
    ASSERT_TRUE(store.insertSearchResult(a, "A", term("a"), treeScope(), false));
    ASSERT_TRUE(store.insertSearchResult(b, "B", term("b"), insideScope(a), false));
    ASSERT_TRUE(store.insertSearchResult(c, "C", term("c"), insideScope(b), false));
    // Hidden and unused, but an open result still leads to it: stays, with its domain.
    ASSERT_TRUE(store.insertSearchResult(keptDomain, "KD", term("kd"), treeScope(), false));
    ASSERT_TRUE(store.insertSearchResult(kept, "K", term("k"), insideScope(keptDomain), false));
    // Hidden inside a saved one: it goes, the saved one stays visible and unused.
    ASSERT_TRUE(store.insertSearchResult(overSaved, "O", term("o"), insideScope(saved), false));
    // The count of 1 comes from `overSaved`, which the purge is about to remove.
    ASSERT_EQ(row(saved), qMakePair(1, 1));
    ASSERT_EQ(store.getSearchResults().size(), 9); // fills the cache

    // The four are `c`, `b`, `a` and `overSaved`. `b` and `a` are still in use when the purge
    // begins and become unused only as the chain is released, so a single pass over rows with
    // count 0 would miss them.
    EXPECT_EQ(store.purgeUnusedHidden({kept}), 4);
    EXPECT_EQ(row(saved), qMakePair(1, 0));
    EXPECT_EQ(row(usedBySaved), qMakePair(0, 1));
    EXPECT_EQ(row(savedInside), qMakePair(1, 0));
    // Its own count is 0, so only the list passed in protects it. `keptDomain` is not in that list
    // and stays because `kept` still uses it.
    EXPECT_EQ(row(kept), qMakePair(0, 0));
    EXPECT_EQ(row(keptDomain), qMakePair(0, 1));
    for (const QString& gone : {a, b, c, overSaved})
        EXPECT_EQ(row(gone), qMakePair(-1, -1));
    // Nine rows less four. The cache was filled with nine before the purge, so a store that did
    // not refresh it would still answer nine.
    EXPECT_EQ(store.getSearchResults().size(), 5) << "the cache was read again";
    // Nothing more to do: nothing changes.
    EXPECT_EQ(store.purgeUnusedHidden({kept}), 0);
    EXPECT_EQ(storedRowsLeft(), 5);

    // A refused deletion leaves the table as it was.
    QSqlQuery q(app()->getDatabase());
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse_refcount BEFORE UPDATE OF RefCount ON dtSearchResults "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // -1 means the purge failed, unlike 0, which means there was nothing to remove. With no
    // protected IDs `kept` may go, but that lowers the count of `keptDomain`, which the trigger
    // refuses.
    EXPECT_EQ(store.purgeUnusedHidden({}), -1);
    EXPECT_EQ(row(kept), qMakePair(0, 0));
    EXPECT_EQ(row(keptDomain), qMakePair(0, 1));
    EXPECT_EQ(storedRowsLeft(), 5);
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TRIGGER refuse_refcount")));
    // Once the open result is gone, it and its domain go too.
    EXPECT_EQ(store.purgeUnusedHidden({}), 2);
    // `saved`, `savedInside` and the hidden `usedBySaved` remain, the last because a saved search
    // still uses it.
    EXPECT_EQ(storedRowsLeft(), 3);
    clearStore();
}

TEST(SearchStore, SavingAHiddenRowShowsItUnderTheNewName)
{
    PANE_APP_OR_FAIL();
    clearStore();
    SearchResultStore store(app());
    const QString a = newId(), b = newId();
    SearchResultRecord record;
    record.id = a;
    record.name = QStringLiteral("نتيجة بحث ١ - ٢٠٢٦");
    record.terms = term("a");
    record.domain = treeScope({4});
    record.isVisible = false;
    record.isNull = false;
    // The ID is new, so this adds a row; the second call with the same ID below changes that row
    // instead.
    ASSERT_TRUE(store.storeSearchResult(record));
    ASSERT_TRUE(store.insertSearchResult(b, "B", term("b"), insideScope(a), false));
    EXPECT_TRUE(store.getSearchResults().size() == 2); // fills the cache

    record.name = QStringLiteral("صلاة الليل");
    record.isVisible = true;
    ASSERT_TRUE(store.storeSearchResult(record));
    // Writing the row afresh with a count of 0 would lose the reference held by B, and deleting B
    // later would then go wrong.
    EXPECT_EQ(row(a), qMakePair(1, 1)); // its count stays
    // The cache was marked stale: the new name and visibility are read.
    SearchResultRecord back;
    ASSERT_TRUE(store.getSearchResult(a, back));
    EXPECT_EQ(back.name, QStringLiteral("صلاة الليل"));
    EXPECT_TRUE(back.isVisible);
    EXPECT_EQ(back.domain.domainData, QList<int>{4});
    EXPECT_EQ(back.domain.dataKind, 2);
    EXPECT_EQ(back.domain.domainType, 1);
    // The scope read back is compared by its text numbers with one built anew from the same
    // unchecked node.
    EXPECT_EQ(texts(back.domain.scope), texts(treeScope({4}).scope));
    EXPECT_EQ(back.terms, term("a"));
}

TEST(SearchStore, NamesAreComparedExactly)
{
    PANE_APP_OR_FAIL();
    clearStore();
    SearchResultStore store(app());
    const QString a = newId(), h = newId();
    // The name has an underscore, which LIKE takes for any one character, and a capital, since
    // LIKE ignores the case of ASCII letters by default.
    ASSERT_TRUE(store.insertSearchResult(a, "Ab_1", term("a"), treeScope(), true));
    ASSERT_TRUE(store.insertSearchResult(h, QStringLiteral("مخفى"), term("h"), treeScope(), false));
    // The answer is the row's ID; a null string means that no row has the name.
    EXPECT_EQ(store.searchResultbyName("Ab_1"), a);
    EXPECT_EQ(store.searchResultbyName(QStringLiteral("مخفى")), h); // hidden rows take part
    // A LIKE pattern would find "Ab_1" for each of these.
    for (const char* other : {"ab_1", "AbX1", "A%", "%", "Ab_1 "})
        EXPECT_TRUE(store.searchResultbyName(QString::fromLatin1(other)).isNull()) << other;
    clearStore();
}

TEST(SearchStore, ADamagedRowIsSkippedAndLoggedNotEverySavedSearch)
{
    PANE_APP_OR_FAIL();
    clearStore();
    SearchResultStore store(app());
    // Fixed IDs place the damaged row between the two good ones in ID order, so the check also
    // shows that reading goes on after it.
    const QString good1 = "{00000000-0000-0000-0000-000000000001}";
    const QString bad = "{00000000-0000-0000-0000-000000000002}";
    const QString good2 = "{00000000-0000-0000-0000-000000000003}";
    ASSERT_TRUE(store.insertSearchResult(good1, "one", term("a"), treeScope({2}), true));
    ASSERT_TRUE(store.insertSearchResult(good2, "three", term("c"), treeScope(), true));
    QSqlQuery q(app()->getDatabase());
    q.prepare(
        QStringLiteral("INSERT INTO dtSearchResults VALUES (?, 'two', 1, '', ?, '<Parameters></Parameters>', 1, 0)"));
    q.addBindValue(bad);
    // Mode 3 is one that readDomainData refuses, although the blob has a whole number of integers.
    // The row goes in by SQL before the store is first read.
    q.addBindValue(QByteArray::fromHex("00000003"
                                       "00000004"));
    ASSERT_TRUE(q.exec());

    const QList<SearchResultRecord> rows = store.getSearchResults();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, good1);
    EXPECT_EQ(rows[1].id, good2);
    EXPECT_TRUE(logText().contains(bad));
    SearchResultRecord out;
    // Asked for by ID, the damaged row is treated as absent and not returned half filled.
    EXPECT_FALSE(store.getSearchResult(bad, out));

    // A new store (the next run) reads the same.
    SearchResultStore next(app());
    SearchResultRecord again;
    // The second store has read nothing yet, so its answer comes from the table and not from what
    // the first one cached.
    ASSERT_TRUE(next.getSearchResult(good1, again));
    EXPECT_EQ(again.name, "one");
    EXPECT_EQ(next.getSearchResults().size(), 2);
    clearStore();
}

TEST(SearchStore, AStoredChainThatComesBackOnItselfIsRefusedNotFollowedForever)
{
    PANE_APP_OR_FAIL();
    clearStore();
    // P was searched inside Q and Q inside P: a damaged table.
    QSqlQuery q(app()->getDatabase());
    // Such a loop has to be written by SQL, because insertSearchResult refuses a domain that is
    // not stored yet. Each row has type 2, names the other as its domain and counts one user.
    for (const char* row :
         {"('{P}', 'P', 2, '{Q}', NULL, '<Parameters><Term><Param Key=\"k\" Value=\"p\"/></Term></Parameters>', 1, 1)",
          "('{Q}', 'Q', 2, '{P}', NULL, '<Parameters><Term><Param Key=\"k\" Value=\"q\"/></Term></Parameters>', 0, 1)"})
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO dtSearchResults VALUES %1").arg(QLatin1String(row))));
    SearchResultStore store(app());
    const searchscope::RecordLookup lookup = [&store](const QString& id, SearchResultRecord& out) {
        return store.getSearchResult(id, out);
    };
    QueryTerms terms = term("new");
    EXPECT_TRUE(searchscope::resolveResultChain("{P}", terms, lookup).isNull());
    EXPECT_EQ(terms, term("new"));
    EXPECT_TRUE(logText().contains(QStringLiteral("comes back to")));

    // Deleting ends: each is used by the other, so each is only hidden.
    ASSERT_TRUE(store.deleteSearchResult("{P}"));
    // P still counts Q as a user, so it is hidden but stays, and it does not give up its own
    // reference to Q. That is why the deletion does not run round the loop.
    EXPECT_EQ(row("{P}"), qMakePair(0, 1));
    ASSERT_TRUE(store.deleteSearchResult("{Q}"));
    // Q was hidden from the start and is still counted by P, so this deletion succeeds without
    // changing anything.
    EXPECT_EQ(row("{Q}"), qMakePair(0, 1));
    EXPECT_EQ(storedRowsLeft(), 2);
}
