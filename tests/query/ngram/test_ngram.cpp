// Phrase indexes: runs and postings, the stream form and damaged streams, and
// the counting index with its successors.
#include "query/ngram/ngram.h"
#include "tests/testutil/plainstream.h"
#include "query/ngram/ngram2.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

namespace {

// Splits on single spaces and drops empty parts, so words("") is an empty list rather than a list
// holding one empty token. FindAnswersExactRunsOnly uses that for its empty query.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Spaces, bars and commas only group the fields for the reader and are removed before decoding.
// Patches and expected streams can therefore be laid out field by field.
QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', "").replace('|', "").replace(',', ""));
}

// The stream format has to be set before load, as the field widths and byte order depend on it.
// The result is load's own: true does not say that the bytes were read to their end, which is why
// the round trips also compare the saved bytes.
template <typename T> bool loaded(const QByteArray& bytes, NGram<T>& index)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    zvn::setCacheStreamFormat(in);
    return index.load(in);
}

// The index holding "a b" under id 7. Offset 0 is the level count, 4 the token count, 8 the
// dictionary count. The pairs b=1 and a=0 follow at 12 and 22, ten bytes each, largest key first.
// From 32, each token has its count, its number of postings and the postings. From 56 the pair
// level has its run count, key count, the key (0, 1) with run id 0 at 72, then that run's count
// and postings, ending at 88.
const char* const kExample88 =
    "00 00 00 02 | 00 00 00 02 | 00 00 00 02 | 00 00 00 02 00 62, 00 00 00 01 | 00 00 00 02 00 61, 00 00 00 00 | "
    "00 00 00 01, 00 00 00 01, 00 00 00 07 | 00 00 00 01, 00 00 00 01, 00 00 00 07 | 00 00 00 01 | 00 00 00 01 | "
    "00 00 00 00, 00 00 00 01, 00 00 00 00 | 00 00 00 01, 00 00 00 01, 00 00 00 07";

} // namespace

// Pins the written form byte for byte, so a change to the layout fails here even if save and load
// still agree with each other.
TEST(NGram, StreamFormMatchesTheExampleAndRoundTrips)
{
    NGram<QString> index;
    ASSERT_TRUE(index.add(7, words("a b")));
    const QByteArray bytes = testutil::savedBytes(index);
    EXPECT_EQ(bytes.size(), 88);
    EXPECT_EQ(bytes.toHex(' '), hex(kExample88).toHex(' '));

    NGram<QString> back;
    ASSERT_TRUE(loaded(bytes, back));
    EXPECT_EQ(testutil::savedBytes(back), bytes);
    EXPECT_EQ(back.find(words("a b")), QList<int>{7});
    EXPECT_EQ(back.find(words("b")), QList<int>{7});
    EXPECT_TRUE(back.find(words("b a")).isEmpty());
}

TEST(NGram, ReaderAcceptsKeysInAnyOrder)
{
    // The example with its dictionary pairs swapped: a before b.
    QByteArray bytes = hex(kExample88);
    const QByteArray pairB = hex("00 00 00 02 00 62 00 00 00 01");
    const QByteArray pairA = hex("00 00 00 02 00 61 00 00 00 00");
    // Guards the offsets: if the example's layout moved, the swap below would overwrite other
    // fields.
    ASSERT_EQ(bytes.mid(12, 10), pairB);
    bytes.replace(12, 10, pairA);
    bytes.replace(22, 10, pairB);
    NGram<QString> index;
    ASSERT_TRUE(loaded(bytes, index));
    EXPECT_EQ(index.find(words("a b")), QList<int>{7});
    // Saving gives back the example's order, b before a, so the written form does not depend on
    // the order in which the keys were read.
    EXPECT_EQ(testutil::savedBytes(index), hex(kExample88));
}

TEST(NGram, EveryRunIsCountedOnce)
{
    NGram<QString> index;
    ASSERT_TRUE(index.add(3, words("a b a b")));
    EXPECT_EQ(index.levelCount(), 4);
    const int a = index.unigrams.dictionary.value("a");
    EXPECT_EQ(index.unigrams.counts.at(a), 2);
    // The postings hold one entry per occurrence, not per sequence: "a" stands twice in sequence
    // 3, so 3 is listed twice.
    EXPECT_EQ(index.unigrams.postings.at(a), (QList<int>{3, 3}));

    struct Case {
        const char* run;
        int count;
        QList<int> postings;
    };
    const Case cases[] = {
        {"a b", 2, {3, 3}}, {"b a", 1, {3}}, {"a b a", 1, {3}}, {"b a b", 1, {3}}, {"a b a b", 1, {3}},
    };
    for (const Case& c : cases) {
        const QStringList run = words(c.run);
        QList<int> ids;
        for (const QString& w : run)
            ids.append(index.unigrams.dictionary.value(w));
        // A run of n tokens lives in level n - 1, since entry 0 belongs to single tokens: "a b a"
        // is looked up in levels.at(2).
        const NGramIndex& level = *index.levels.at(run.size() - 1);
        // The second argument is the position in ids where the run starts. An absent run gives a
        // negative id, so the assertion must come before id is used as an index into counts.
        const int id = level.lookup(ids, 0);
        ASSERT_GE(id, 0) << c.run;
        EXPECT_EQ(level.counts.at(id), c.count) << c.run;
        EXPECT_EQ(index.find(run), c.postings) << c.run;
    }
}

TEST(NGram, FindAnswersExactRunsOnly)
{
    NGram<QString> index;
    ASSERT_TRUE(index.add(1, words("a b c")));
    ASSERT_TRUE(index.add(2, words("b c")));
    struct Case {
        const char* tokens;
        QList<int> expected;
    };
    // The misses differ in kind: "a c" has known tokens that are never adjacent, "c b" is a known
    // pair reversed, "a b c d" extends a known run by an unknown token, "x" is unknown, and ""
    // asks for no tokens at all.
    const Case cases[] = {
        {"b c", {1, 2}}, {"a c", {}}, {"c", {1, 2}}, {"a b c d", {}}, {"a b c", {1}}, {"", {}}, {"x", {}}, {"c b", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.find(words(c.tokens)), c.expected) << c.tokens;
}

TEST(NGram, ShortSequencesAddNoLevel)
{
    NGram<QString> index;
    EXPECT_TRUE(index.add(5, QStringList()));
    EXPECT_TRUE(index.add(5, words("x")));
    // The one level is that of the single tokens; a pair level appears only once a sequence has
    // two tokens. The empty sequence is accepted but counts nothing, hence the single count of 1
    // below.
    EXPECT_EQ(index.levelCount(), 1);
    EXPECT_EQ(index.unigrams.counts, QVector<int>{1});
    EXPECT_EQ(index.find(words("x")), QList<int>{5});
    // Saved with a single (empty) level entry and read back alike.
    NGram<QString> back;
    ASSERT_TRUE(loaded(testutil::savedBytes(index), back));
    EXPECT_EQ(back.levelCount(), 1);
    EXPECT_EQ(back.find(words("x")), QList<int>{5});
}

TEST(NGram, CharacterAndIdIndexesRoundTrip)
{
    NGram<QChar> chars;
    const QString name = QString::fromUtf8("بكة ومكة");
    // Each UTF-16 unit becomes a token, the space included, so runs may cross the word boundary.
    ASSERT_TRUE(chars.add(4, QList<QChar>(name.begin(), name.end())));
    const QByteArray charBytes = testutil::savedBytes(chars);
    NGram<QChar> charsBack;
    ASSERT_TRUE(loaded(charBytes, charsBack));
    EXPECT_EQ(testutil::savedBytes(charsBack), charBytes);
    const QString run = QString::fromUtf8("كة");
    // The run occurs twice in the name.
    EXPECT_EQ(charsBack.find(QList<QChar>(run.begin(), run.end())), (QList<int>{4, 4}));

    NGram<int> chains;
    ASSERT_TRUE(chains.add(10, {5, 8, 13}));
    ASSERT_TRUE(chains.add(11, {8, 13}));
    NGram<int> chainsBack;
    ASSERT_TRUE(loaded(testutil::savedBytes(chains), chainsBack));
    EXPECT_EQ(testutil::savedBytes(chainsBack), testutil::savedBytes(chains));
    EXPECT_EQ(chainsBack.find({8, 13}), (QList<int>{10, 11}));
    // 5 and 13 are both in chain 10, but 8 stands between them, so they form no run.
    EXPECT_EQ(chainsBack.find({5, 13}), QList<int>());
}

// A failed load must leave the index as if newly made: no tokens, one level, and find still
// callable.
TEST(NGram, DamagedStreamsAreRefused)
{
    NGram<QString> index;
    ASSERT_TRUE(index.add(1, words("a b c")));
    ASSERT_TRUE(index.add(2, words("b c d e")));
    const QByteArray good = testutil::savedBytes(index);

    // Every truncation fails and leaves an empty index behind.
    for (int n = 0; n < good.size(); ++n) {
        NGram<QString> back;
        EXPECT_FALSE(loaded(good.left(n), back)) << "truncated at " << n;
        EXPECT_EQ(back.tokenCount(), 0);
        EXPECT_EQ(back.levelCount(), 1);
        EXPECT_TRUE(back.find(words("b c")).isEmpty());
    }

    struct Patch {
        const char* what;
        int offset;
        const char* bytes;
    };
    // Each patch replaces one four-byte field, so everything behind it keeps its place. The huge
    // counts claim far more entries than the bytes can hold, and id 0x63 (99) lies beyond the five
    // tokens a to e.
    const Patch patches[] = {
        {"huge level count", 0, "7f ff ff ff"},
        {"zero level count", 0, "00 00 00 00"},
        {"huge token count", 4, "7f ff ff ff"},
        {"huge dictionary count", 8, "7f ff ff ff"},
        // First dictionary pair: key "e" (4 + 2 bytes), then its id.
        {"token id beyond the tokens", 18, "00 00 00 63"},
        {"negative token id", 18, "ff ff ff ff"},
    };
    for (const Patch& p : patches) {
        QByteArray bad = good;
        const QByteArray b = hex(p.bytes);
        bad.replace(p.offset, b.size(), b);
        NGram<QString> back;
        EXPECT_FALSE(loaded(bad, back)) << p.what;
    }
}

TEST(NGram, DamagedRunIdsAreRefused)
{
    QByteArray bad = hex(kExample88);
    // The run key's id (offset 72) points past the one run.
    bad.replace(72, 4, hex("00 00 00 05"));
    NGram<QString> back;
    EXPECT_FALSE(loaded(bad, back));
}

// An order above 2 needs a lower level to look its prefix up in, and an order below 2 has no runs.
// Such levels report order 0 and answer -1 instead of failing. Order 2 is built from token ids
// directly and works without a lower level.
TEST(NGramIndex, InertLevelsAndUniquePostings)
{
    NGramIndex noLower(3, nullptr);
    NGramIndex tooLow(1, nullptr);
    for (NGramIndex* level : {&noLower, &tooLow}) {
        EXPECT_EQ(level->getOrder(), 0);
        EXPECT_EQ(level->add(1, {0, 1, 2}, 0, false), -1);
        EXPECT_EQ(level->lookup({0, 1, 2}, 0), -1);
    }

    NGramIndex pairs(2, nullptr);
    // The last argument keeps a posting from being repeated. Adding the pair under 4, 4 and 5
    // still counts 3 occurrences, but the postings are only 4 and 5.
    EXPECT_EQ(pairs.add(4, {0, 1}, 0, true), 0);
    EXPECT_EQ(pairs.add(4, {0, 1}, 0, true), 0);
    EXPECT_EQ(pairs.add(5, {0, 1}, 0, true), 0);
    EXPECT_EQ(pairs.counts.at(0), 3);
    EXPECT_EQ(pairs.postings.at(0), (QList<int>{4, 5}));
    // A pair's order is part of its key: (1, 0) is a new run and takes the next id, 1.
    EXPECT_EQ(pairs.add(6, {1, 0}, 0, false), 1);
}

TEST(NGram2, CountsRunsUpToTheMaximumOrder)
{
    NGram2 index;
    ASSERT_TRUE(index.add(words("a b c d"), 2));
    EXPECT_EQ(index.levels.size(), 2);
    const QList<int> ids = index.idsOf(words("a b c d"));
    // This reference is used again after the second add, which has to count into the same level
    // object.
    const NGramIndex2& pairs = *index.levels.at(1);
    // Four tokens hold three pairs, starting at positions 0, 1 and 2.
    for (int pos = 0; pos < 3; ++pos)
        EXPECT_EQ(pairs.countOf(pairs.lookup(ids, pos)), 1) << pos;
    EXPECT_EQ(pairs.counts.size(), 3);
    EXPECT_EQ(index.unigrams.tokens, (QVector<QString>{"a", "b", "c", "d"}));
    // Followers of b: c only.
    EXPECT_EQ(pairs.successors(ids, 1, 10), QList<int>{ids.at(2)});

    ASSERT_TRUE(index.add(words("a b"), 2));
    EXPECT_EQ(pairs.countOf(pairs.lookup(ids, 0)), 2);
    EXPECT_EQ(index.unigrams.counts.at(ids.at(0)), 2);
}

TEST(NGram2, SuccessorsAreAscendingAndBounded)
{
    NGram2 index;
    // p is followed by five different tokens; q p r adds a run of three.
    for (const char* s : {"p v", "p t", "p z", "p u", "p w", "q p r"})
        ASSERT_TRUE(index.add(words(s), 3));
    const QList<int> ids = index.idsOf(words("p"));
    const NGramIndex2& pairs = *index.levels.at(1);
    const QList<int> all = pairs.successors(ids, 0, 100);
    // The sixth follower is r, which comes from the pair "p r" inside "q p r".
    ASSERT_EQ(all.size(), 6);
    // Ascending by token id, not by the text of the token.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // A limit keeps the smallest ids: the bounded answer is the beginning of the full one.
    EXPECT_EQ(pairs.successors(ids, 0, 3), all.mid(0, 3));
    EXPECT_TRUE(pairs.successors(ids, 0, 0).isEmpty());

    // Order 3: what follows "q p".
    const QList<int> qp = index.idsOf(words("q p"));
    // Level 2 holds runs of three, so successors takes two tokens from position 0 as the prefix.
    // "p v" is a known pair that no run of three continues, and gives an empty list.
    EXPECT_EQ(index.levels.at(2)->successors(qp, 0, 10), index.idsOf(words("r")));
    EXPECT_TRUE(index.levels.at(2)->successors(index.idsOf(words("p v")), 0, 10).isEmpty());
}

// The limit matters only once there is a pair to count: a single token is accepted with a maximum
// of 1, two tokens are not.
TEST(NGram2, MaximumOrderBelowTwoIsRefused)
{
    NGram2 index;
    EXPECT_TRUE(index.add(words("a"), 1));
    EXPECT_FALSE(index.add(words("a b"), 1));
}
