// The index file layouts, the record and word look-ups, and refusal of damaged files.
#include "ftstestutil.h"

#include "core/log.h"
#include "tests/testutil/mutants.h"

#include <QSet>

#include <QTextCodec>
#include <functional>

namespace {

// A dictionary of the words "ab", "abc" and "b" over the alphabet a=1, b=2,
// c=3, with "~"=4 ignorable; and one collection of two records, "ab b" and "abc".
struct TinyIndex {
    // One member per file, so a test can damage a single file's bytes before write puts them on
    // disk.
    QByteArray ind, dfa, tok, rid, rcd, wrd;

    TinyIndex()
    {
        // Trie: 1 'a' <- root, 2 'b' <- 1, 3 'c' <- 2, 4 'b' <- root.
        dfa = ints({5, 0, 0, 3, 2, 3, 4});
        // A node is 19 bytes: parent at 0, first word id at 8, word count at 12, character code at
        // 18. The ids below a node are consecutive, which is why 'a' can cover "ab" and "abc" as
        // first 0, count 2.
        auto node = [&](qint32 parent, qint32 first, qint32 count, quint8 code) {
            dfa += ints({parent, 0, first, count});
            dfa.append(2, '\0');
            dfa.append(char(code));
        };
        node(0, 0, 3, 0);
        node(0, 0, 2, 1);
        node(1, 0, 2, 2);
        node(2, 1, 1, 3);
        node(0, 2, 1, 2);

        const int n = 4;
        // The two integers and the 256 ignorable flags take 264 bytes, so the pair offsets start
        // at byte 264, which the damage cases rely on.
        ind = ints({n, 1});
        QByteArray ignorable(256, '\0');
        ignorable[4] = 1;
        ind += ignorable;
        // Entries: a under root = 4, b under a = 5, b under root = 9, c under b = 11.
        std::vector<qint32> starts(n * (n + 1));
        // An entry is (code - 1) * 5 + column, where the column is the parent's code - 1, or 4 for
        // the root: 'b' under 'a' is 5 + 0 = 5, 'b' under the root 5 + 4 = 9. The list of entry e
        // runs from starts[e] up to starts[e + 1], so entry 9 has slot 2 and the entries without a
        // pair are empty.
        for (int e = 0; e < n * (n + 1); ++e)
            starts[e] = e <= 4 ? 0 : e <= 5 ? 1 : e <= 9 ? 2 : e <= 11 ? 3 : 4;
        for (qint32 s : starts)
            putInt(&ind, s);
        // The leading 4 is the number of listed nodes and also closes the last entry's list. The
        // nodes follow in entry order, not in node order: slot 2 belongs to entry 9 and so holds
        // node 4.
        ind += ints({4, 1, 2, 4, 3});

        tok = ints({0, 4});
        for (int b = 0; b < 256; ++b)
            putInt(&tok, (b >= 'a' && b <= 'c') || b == '~' ? 256 : b);
        // This second table starts at byte 8 + 4 * 256 = 1032. Bytes outside the alphabet get -1,
        // since 0 is the root's code.
        for (int b = 0; b < 256; ++b)
            putInt(&tok, b >= 'a' && b <= 'c' ? b - 'a' + 1 : b == '~' ? 4 : -1);

        rid = ints({100, 200}) + QByteArray("xy"); // 10 bytes: the last two are ignored
        // The first offset is the header's size in bytes, but offsets advance by one per word:
        // record 0 has 14 - 12 = 2 words (0 and 2), record 1 has 15 - 14 = 1 (word 1). The closing
        // offset makes it one more than the records.
        rcd = ints({12, 14, 15, 0, 2, 1});
        // Same scheme, by word: four offsets for three words, then the records holding each. Word
        // 2, "b", has the slot from 18 to 19, which names record 0.
        wrd = ints({16, 17, 18, 19, 0, 1, 0});
    }

    void write(const QString& dir) const
    {
        writeBytes(dir + "/dic.ind", ind);
        writeBytes(dir + "/dic.dfa", dfa);
        writeBytes(dir + "/dic.tok", tok);
        writeBytes(dir + "/book.rid", rid);
        writeBytes(dir + "/book.rcd", rcd);
        writeBytes(dir + "/book.wrd", wrd);
    }
};

// Gives the matching word ids of all query terms one after another, without a mark between terms.
std::vector<int> wordsOf(CRTSearch& e, const char* query, int flags)
{
    SSearchParameters p{nullptr, nullptr, 0, flags};
    std::vector<int> out;
    // No word has the id -1, so a refused query can't pass for one that matches nothing.
    if (!e.GetWordIDs(QString::fromLatin1(query), &p))
        return {-1};
    for (int t = 0; t < p.termCount; ++t)
        out.insert(out.end(), p.wordIds[t], p.wordIds[t] + p.counts[t]);
    rtsFreeParameters(&p);
    return out;
}

// Gives an empty list both for a refused query or search and for one without hits, so a test that
// needs the difference must call Search itself.
std::vector<quint32> hitsOf(CRTSearch& e, qint32 collection, const char* query, int flags)
{
    SSearchParameters p{nullptr, nullptr, 0, flags};
    std::vector<quint32> out;
    quint32* hits = nullptr;
    int count = 0;
    if (e.GetWordIDs(QString::fromLatin1(query), &p) && e.Search(collection, &p, &hits, &count)) {
        // Search hands over a buffer that the caller releases with free, hence the copy first.
        out.assign(hits, hits + count);
        free(hits);
    }
    rtsFreeParameters(&p);
    return out;
}

} // namespace

TEST(FtsLayout, ReadsTheHandMadeIndex)
{
    QTemporaryDir dir;
    TinyIndex().write(dir.path());
    CRTSearch e;
    ASSERT_TRUE(e.Initialize(dir.path() + "/dic"));
    ASSERT_TRUE(e.AddCollection(7, dir.path() + "/book"));

    EXPECT_EQ(e.GetRecordIDs(7), (QList<qint32>{100, 200}));
    qint32 v = -1;
    EXPECT_TRUE(e.GetRecordID(7, 1, &v));
    EXPECT_EQ(v, 200);
    // With two records the positions are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(e.GetRecordID(7, 2, &v));
    EXPECT_FALSE(e.GetRecordID(7, -1, &v));
    EXPECT_FALSE(e.GetRecordID(8, 0, &v));
    EXPECT_TRUE(e.GetInternalRecordID(200, &v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(e.GetInternalRecordID(300, &v));

    QString s;
    EXPECT_EQ(e.GetWordString(&s, 1), 3);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(e.GetWordString(&s, 2), 1);
    EXPECT_EQ(s, "b");
    EXPECT_EQ(e.GetWordString(&s, 3), 0); // word id == word count
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(e.GetWordLength(0), 2);
    EXPECT_EQ(e.GetWordLength(3), 0);

    // A space follows every word, the last one included.
    EXPECT_EQ(e.GetRecordText(7, 0), "ab b ");
    EXPECT_EQ(e.GetRecordText(7, 1), "abc ");
    EXPECT_EQ(e.GetRecordText(7, 2), "");
    EXPECT_EQ(e.GetRecordText(8, 0), "");

    // Without SearchCompleteWords a term matches anywhere inside a word, so "b" also finds "ab"
    // and "abc"; with it just word 2 remains.
    EXPECT_EQ(wordsOf(e, "b", 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(wordsOf(e, "b", SearchCompleteWords), (std::vector<int>{2}));
    EXPECT_EQ(wordsOf(e, "bc", 0), (std::vector<int>{1}));
    EXPECT_EQ(wordsOf(e, "ab", SearchCompleteWords), (std::vector<int>{0}));
    // Hits are positions in the collection, not record ids: 0 stands for the record with id 100.
    EXPECT_EQ(hitsOf(e, 7, "b", SearchCompleteWords), (std::vector<quint32>{0}));
    EXPECT_EQ(hitsOf(e, 7, "ab", 0), (std::vector<quint32>{0, 1}));
    EXPECT_EQ(hitsOf(e, 7, "ab b", SearchAllWords | SearchExactSequence | SearchCompleteWords),
              (std::vector<quint32>{0}));
}

// The lists' files are whole integers; one to three bytes after the last are
// not part of any list, as before.
TEST(FtsLayout, BytesAfterTheLastIntegerAreIgnored)
{
    for (int extra : {1, 2, 3}) {
        SCOPED_TRACE(extra);
        QTemporaryDir dir;
        TinyIndex t;
        // Even one such byte read as a number would be 127, far beyond the three words and two
        // records. Four extra bytes would make a whole integer, so three is the most that can be
        // ignored.
        t.rcd.append(QByteArray(extra, '\x7f'));
        t.wrd.append(QByteArray(extra, '\x7f'));
        t.write(dir.path());
        CRTSearch e;
        ASSERT_TRUE(e.Initialize(dir.path() + "/dic"));
        ASSERT_TRUE(e.AddCollection(7, dir.path() + "/book"));
        EXPECT_EQ(e.GetRecordText(7, 0), "ab b ");
        EXPECT_EQ(e.GetRecordText(7, 1), "abc ");
        EXPECT_EQ(hitsOf(e, 7, "ab", 0), (std::vector<quint32>{0, 1}));
        EXPECT_EQ(hitsOf(e, 7, "ab b", SearchAllWords | SearchExactSequence | SearchCompleteWords),
                  (std::vector<quint32>{0}));
    }
}

TEST(FtsLayout, CollectionRulesAndEmptyLists)
{
    QTemporaryDir dir;
    TinyIndex t;
    t.write(dir.path());
    // A second collection holding record id 100 again, and one with no records at all (H = 4).
    writeBytes(dir.path() + "/other.rid", ints({300, 100}));
    // Both records consist of word 2. In the posting file words 0 and 1 therefore have empty lists
    // (16 to 16), and word 2 has two entries (16 to 18).
    writeBytes(dir.path() + "/other.rcd", ints({12, 13, 14, 2, 2}));
    writeBytes(dir.path() + "/other.wrd", ints({16, 16, 16, 18, 0, 1}));
    writeBytes(dir.path() + "/empty.rid", QByteArray());
    // No records still leaves the closing offset, which is then the whole file. The posting file
    // keeps its four offsets, because their number follows the dictionary's words.
    writeBytes(dir.path() + "/empty.rcd", ints({4}));
    writeBytes(dir.path() + "/empty.wrd", ints({16, 16, 16, 16}));

    CRTSearch e;
    ASSERT_TRUE(e.Initialize(dir.path() + "/dic"));
    ASSERT_TRUE(e.AddCollection(1, dir.path() + "/book"));
    EXPECT_FALSE(e.AddCollection(1, dir.path() + "/other")); // the first base path stays
    EXPECT_EQ(e.GetRecordIDs(1), (QList<qint32>{100, 200}));
    ASSERT_TRUE(e.AddCollection(2, dir.path() + "/other"));
    qint32 index = -1;
    // Id 100 is at position 0 in the first collection and at 1 in the second, so the value shows
    // which one answered.
    EXPECT_TRUE(e.GetInternalRecordID(100, &index));
    EXPECT_EQ(index, 1); // the collection added last wins

    ASSERT_TRUE(e.AddCollection(3, dir.path() + "/empty"));
    EXPECT_TRUE(e.GetRecordIDs(3).isEmpty());
    EXPECT_EQ(e.GetRecordText(3, 0), "");
    EXPECT_TRUE(hitsOf(e, 3, "b", 0).empty());
    EXPECT_FALSE(e.AddCollection(4, dir.path() + "/missing"));
    quint32* hits = nullptr;
    int count = 0;
    SSearchParameters p{nullptr, nullptr, 0, 0};
    // Finding the words needs just the dictionary, so this succeeds and the refusal that follows
    // comes from collection 4, whose load failed.
    ASSERT_TRUE(e.GetWordIDs("b", &p));
    EXPECT_FALSE(e.Search(4, &p, &hits, &count));
    rtsFreeParameters(&p);
}

// Before a load the look-ups answer -1 and leave the string alone; a loaded engine answers an
// unknown word id with 0 and an empty string.
TEST(FtsLayout, UninitializedEngineRefuses)
{
    CRTSearch e;
    QString s = "unchanged";
    EXPECT_FALSE(e.IsInitialized());
    EXPECT_EQ(e.GetWordString(&s, 0), -1);
    EXPECT_EQ(s, "unchanged");
    EXPECT_EQ(e.GetWordLength(0), -1);
    SSearchParameters p{nullptr, nullptr, 0, 0};
    EXPECT_FALSE(e.GetWordIDs("ab", &p));
    EXPECT_FALSE(e.Initialize("/nonexistent/dic"));
    EXPECT_FALSE(e.IsInitialized());
}

// Each damage must make the load fail (and never read out of bounds: run under ASan to see).
TEST(FtsLayout, DamagedFilesAreRefused)
{
    struct Damage {
        const char* what;
        bool dictionary; // the dictionary fails, else the collection
        std::function<void(TinyIndex&)> apply;
    };
    auto setInt = [](QByteArray& b, int at, qint32 v) {
        qToLittleEndian<qint32>(v, reinterpret_cast<uchar*>(b.data()) + at);
    };
    // Node k starts at 28 + 19 * k; the cases add a field's offset to that.
    const int nodes = 16 + 4 * 3; // first node byte in the trie
    // Most values sit just past a limit. There are nodes 0 to 4, so 5 is the first bad one; giving
    // node 1 the parent 3 closes the ring 3, 2, 1; node 4 with first word 2 and count 5 reaches
    // past the three words. In the ".rcd" byte 20 is the last word entry, and in the ".wrd" bytes
    // 20 and 24 are the last two postings, after a header of 16.
    const std::vector<Damage> cases = {
        {"trie cut short", true, [](TinyIndex& t) { t.dfa.chop(5); }},
        {"word node beyond the nodes", true, [&](TinyIndex& t) { setInt(t.dfa, 16, 5); }},
        {"parent beyond the nodes", true, [&](TinyIndex& t) { setInt(t.dfa, nodes + 19 * 2, 9); }},
        {"negative parent", true, [&](TinyIndex& t) { setInt(t.dfa, nodes + 19 * 2, -1); }},
        {"parent cycle", true, [&](TinyIndex& t) { setInt(t.dfa, nodes + 19 * 1, 3); }},
        {"word range beyond the words", true, [&](TinyIndex& t) { setInt(t.dfa, nodes + 19 * 4 + 12, 5); }},
        {"node character outside the alphabet", true, [&](TinyIndex& t) { t.dfa[nodes + 19 * 3 + 18] = char(9); }},
        {"pair node beyond the nodes", true, [&](TinyIndex& t) { setInt(t.ind, 264 + 4 * 20 + 4, 5); }},
        {"pair offsets decreasing", true, [&](TinyIndex& t) { setInt(t.ind, 264 + 4 * 6, 0); }},
        {"pair offset beyond the count", true, [&](TinyIndex& t) { setInt(t.ind, 264 + 4 * 12, 9); }},
        {"alphabet too large", true, [&](TinyIndex& t) { setInt(t.ind, 0, 300); }},
        {"pair index cut short", true, [](TinyIndex& t) { t.ind.chop(4); }},
        {"tokenizer table short", true, [](TinyIndex& t) { t.tok.chop(1); }},
        {"alphabet index out of range", true, [&](TinyIndex& t) { setInt(t.tok, 1032 + 4 * 'a', 999); }},
        {"record word beyond the words", false, [&](TinyIndex& t) { setInt(t.rcd, 20, 3); }},
        {"record offsets decreasing", false, [&](TinyIndex& t) { setInt(t.rcd, 4, 11); }},
        {"record list past the end", false, [&](TinyIndex& t) { setInt(t.rcd, 8, 40); }},
        {"header not a whole number of offsets", false, [&](TinyIndex& t) { setInt(t.rcd, 0, 13); }},
        {"header beyond the file", false, [&](TinyIndex& t) { setInt(t.rcd, 0, 400); }},
        {"fewer records than record ids", false,
         [](TinyIndex& t) {
             // Three ids against a forward index of two records.
             t.rid = ints({1, 2, 3});
         }},
        {"record id not positive", false,
         [](TinyIndex& t) {
             t.rid = ints({100, -1});
         }},
        {"record id twice", false,
         [](TinyIndex& t) {
             // A repeated id would leave the look-up from id to position without a single answer.
             t.rid = ints({200, 200});
         }},
        {"posting beyond the records", false, [&](TinyIndex& t) { setInt(t.wrd, 20, 2); }},
        {"negative posting", false, [&](TinyIndex& t) { setInt(t.wrd, 24, -1); }},
        {"posting lists cut short", false, [](TinyIndex& t) { t.wrd.chop(8); }},
        {"forward index missing", false, [](TinyIndex& t) { t.rcd.clear(); }},
        {"forward index of two bytes", false, [](TinyIndex& t) { t.rcd = QByteArray(2, '\0'); }},
    };
    QTemporaryDir logDir;
    const QString logPath = logDir.path() + "/fts.log";
    // The log path is global to the process, so it is set back at the end, before logDir goes
    // away.
    setLogFilePath(logPath);
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Starting without a log file ties the text checked below to this case.
        QFile::remove(logPath);
        QTemporaryDir dir;
        TinyIndex t;
        d.apply(t);
        t.write(dir.path());
        // write has created an empty file here; removing it turns the case into a missing one.
        if (t.rcd.isEmpty())
            QFile::remove(dir.path() + "/book.rcd");
        CRTSearch e;
        const bool dic = e.Initialize(dir.path() + "/dic");
        // Damage to a collection must not stop the dictionary from loading, or the collection's
        // own checks would not be reached.
        EXPECT_EQ(dic, !d.dictionary);
        if (dic) {
            EXPECT_FALSE(e.AddCollection(1, dir.path() + "/book"));
            EXPECT_TRUE(e.GetRecordIDs(1).isEmpty());
            EXPECT_EQ(e.GetRecordText(1, 0), "");
        }
        // One log line that names the damaged file.
        const QString log = QString::fromUtf8(readBytes(logPath));
        EXPECT_TRUE(log.contains(d.dictionary ? "[CRTSearch::Initialize]::" : "[CRTSearch::AddCollection]::"))
            << qPrintable(log);
        EXPECT_TRUE(log.contains(dir.path())) << qPrintable(log);
    }
    setLogFilePath(QString());
}

// With the table of the data's record ids set, every mutant of a ".rid" is
// refused or gives the good ids: a flipped id never names another record.
TEST(FtsLayout, RecordIdsOutsideTheirTableAreRefused)
{
    QTemporaryDir logDir;
    setLogFilePath(logDir.path() + "/fts.log");
    // 57857 is 0xE201, and without the bits 0xE000 it is 513. The table holds 513 but not 57857,
    // so an id that differs from a known one in its high bits must still be refused.
    const QSet<qint32> table{100, 200, 300, 57857 ^ 0xe000};
    auto load = [&](const QByteArray& rid, QList<qint32>* ids) {
        QTemporaryDir dir;
        TinyIndex t;
        t.rid = rid;
        t.write(dir.path());
        CRTSearch e;
        EXPECT_TRUE(e.Initialize(dir.path() + "/dic"));
        // The check must be in place before AddCollection, which applies it while loading.
        e.SetRecordIdCheck([&](qint32 id) { return table.contains(id); });
        const bool added = e.AddCollection(1, dir.path() + "/book");
        *ids = e.GetRecordIDs(1);
        return added;
    };
    QList<qint32> ids;
    ASSERT_TRUE(load(ints({100, 200}), &ids));
    EXPECT_EQ(ids, (QList<qint32>{100, 200}));
    EXPECT_FALSE(load(ints({100, 57857}), &ids));
    EXPECT_TRUE(ids.isEmpty());

    // Neither 100 nor 200 is a single bit away from any id in the table, so no one-bit flip can
    // produce another valid id.
    int refused = 0;
    for (const testutil::Mutant& m : testutil::mutantsOf(ints({100, 200}), 64, 0)) {
        if (load(m.bytes, &ids))
            EXPECT_EQ(ids, (QList<qint32>{100, 200})) << qPrintable(m.what);
        else
            ++refused;
    }
    EXPECT_EQ(refused, 64); // every flip of an 8-byte file changes an id
    setLogFilePath(QString());
}

// The writer's trie: 19-byte nodes right after the word-node table, words in trie order.
TEST(FtsLayout, WrittenTrieNodesAre19BytesApart)
{
    FtsIndexWriter w;
    ASSERT_TRUE(w.isValid());
    w.addText("b", 1, QString::fromUtf8("كتب كتاب مكتوب كَتَبَ"));
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(w.write(dir.path(), &error)) << qPrintable(error);
    const QByteArray dfa = readBytes(dir.path() + "/dic.dfa");
    auto at = [&](qint64 o) { return qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(dfa.constData()) + o); };
    const qint32 nodeCount = at(0), charBase = at(4), words = at(12);
    // The vowelled spelling counts as a word of its own beside the bare one.
    ASSERT_EQ(words, 4);
    ASSERT_EQ(dfa.size(), 16 + 4 * words + 19 * nodeCount);

    CRTSearch e;
    ASSERT_TRUE(e.Initialize(dir.path() + "/dic"));
    const TokenizerTables* tables = e.tokenizerTables();
    QTextCodec* codec = QTextCodec::codecForName("windows-1256");
    QStringList spelled;
    for (qint32 id = 0; id < words; ++id) {
        QByteArray bytes;
        // Climbs from the word's last character to the root, node 0, so each byte goes in front.
        // The loop ends because Initialize, which refuses a parent cycle, has accepted this file.
        for (qint32 n = at(16 + 4 * id); n != 0; n = at(16 + 4 * words + 19 * n)) {
            const qint64 node = 16 + 4 * words + 19 * qint64(n);
            // The stored code counts from charBase; byteOf turns the sum back into a windows-1256
            // byte, which the codec decodes for the comparison with GetWordString.
            bytes.prepend(char(tables->byteOf(charBase + quint8(dfa[int(node + 18)]))));
            // The node covers the word's id.
            EXPECT_LE(at(node + 8), id);
            EXPECT_GT(at(node + 8) + at(node + 12), id);
        }
        QString s;
        e.GetWordString(&s, quint32(id));
        EXPECT_EQ(codec->toUnicode(bytes), s);
        spelled << s;
    }
    EXPECT_EQ(spelled.size(), 4);
    EXPECT_TRUE(spelled.contains(QString::fromUtf8("كَتَبَ")));
    // The ".rid" holds the one record id, the ".rcd" four word positions.
    EXPECT_EQ(readBytes(dir.path() + "/b.rid"), ints({1}));
    const QByteArray rcd = readBytes(dir.path() + "/b.rcd");
    ASSERT_EQ(rcd.size(), 8 + 4 * 4);
    // One record needs two offsets, 8 bytes, and 12 - 8 = 4 is its number of words.
    EXPECT_EQ(rcd.left(8), ints({8, 12}));
}

TEST(FtsLayout, WriterRefusesUnsafeCollectionNames)
{
    // A collection's name becomes a file name: "dic" would collide with the dictionary's own
    // files, and a name with a path in it would lead out of the folder.
    for (const char* name : {"../x", "a/b", "..", "dic", ""}) {
        FtsIndexWriter w;
        w.addText(QString::fromLatin1(name), 1, "abc");
        QTemporaryDir dir;
        QString error;
        // Writing into a subfolder keeps even "../x" inside the temporary directory, should a file
        // be made.
        EXPECT_FALSE(w.write(dir.path() + "/kind", &error)) << name;
    }
}

// Word positions must line up with the text's head words, so the writer says how
// many positions a record got: an entry without a word character gets none.
TEST(FtsLayout, WriterCountsTheWordPositionsOfARecord)
{
    FtsIndexWriter w;
    // Brackets around a word neither add a position nor cost one; in the second record the lone
    // comma gets none, so three entries give 2.
    EXPECT_EQ(w.addWords("b", 1, {QString::fromUtf8("قال"), QString::fromUtf8("(حدثنا)")}), 2);
    EXPECT_EQ(w.addWords("b", 2, {QString::fromUtf8("قال"), QString::fromUtf8("،"), QString::fromUtf8("حدثنا")}), 2);
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(w.write(dir.path(), &error)) << qPrintable(error);
    // Two records of two positions each.
    EXPECT_EQ(readBytes(dir.path() + "/b.rcd").left(12), ints({12, 14, 16}));
}
