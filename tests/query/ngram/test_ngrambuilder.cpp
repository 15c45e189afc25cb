// The bulk builder against the phrase index it stands in for: for the same
// sequences it must write the very bytes NGram writes, and what is read back
// must find every run as a brute-force scan of the sequences does.
#include "query/ngram/ngram.h"
#include "tests/testutil/plainstream.h"
#include "query/ngram/ngrambuilder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QMap>

#include <random>

namespace {

template <typename T> struct Case {
    const char* name;
    QList<QPair<int, QList<T>>> sequences;
};

// Sequences drawn from a small alphabet so runs repeat within and across them.
template <typename T, typename Make>
QList<QPair<int, QList<T>>> drawn(unsigned seed, int count, int alphabet, int longest, Make make)
{
    std::mt19937 random(seed);
    QList<QPair<int, QList<T>>> out;
    for (int i = 0; i < count; ++i) {
        const int n = int(random() % unsigned(longest + 1));
        QList<T> tokens;
        for (int k = 0; k < n; ++k)
            tokens.append(make(int(random() % unsigned(alphabet))));
        // Text numbers out of order and some repeated, as chain ids and word ids may come.
        out.append(qMakePair(int(random() % 500u) - 20, tokens));
    }
    return out;
}

template <typename T> void expectSameStream(const Case<T>& c)
{
    NGram<T> reference;
    NGramBuilder<T> builder;
    for (const auto& s : c.sequences) {
        ASSERT_TRUE(reference.add(s.first, s.second));
        builder.add(s.first, s.second);
    }
    EXPECT_EQ(builder.levelCount(), reference.levelCount()) << c.name;
    EXPECT_EQ(builder.tokenCount(), reference.tokenCount()) << c.name;
    const QByteArray bytes = testutil::savedBytes(builder);
    EXPECT_EQ(bytes, testutil::savedBytes(reference)) << c.name;

    // Read back, every run of every sequence finds the texts a scan finds.
    NGram<T> back;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    zvn::setCacheStreamFormat(in);
    ASSERT_TRUE(back.load(in)) << c.name;
    QMap<QList<T>, QList<int>> scanned;
    for (const auto& s : c.sequences)
        for (int from = 0; from < s.second.size(); ++from)
            for (int to = from + 1; to <= s.second.size(); ++to)
                scanned[s.second.mid(from, to - from)].append(s.first);
    for (auto it = scanned.constBegin(); it != scanned.constEnd(); ++it) {
        QList<int> found = back.find(it.key());
        QList<int> expected = it.value();
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(found, expected) << c.name;
    }
}

} // namespace

TEST(NGramBuilder, WritesTheStreamOfThePhraseIndexForTheSameSequences)
{
    const auto id = [](int k) { return k * 7 - 3; };
    const Case<int> ints[] = {
        {"nothing", {}},
        {"empty and single sequences", {{5, {}}, {6, {4}}, {7, {4}}, {8, {}}}},
        {"one long chain", {{100, {5, 7, 1, 9, 3, 5, 7, 1}}}},
        {"repeats inside a chain", {{1, {2, 2, 2, 2}}, {2, {2, 2}}, {3, {2, 1, 2, 1}}}},
        {"negative and large ids", {{1, {-5, 2147483647, -5}}, {2, {2147483647, -5}}}},
        {"drawn chains", drawn<int>(7, 400, 12, 9, id)},
        {"drawn from a wide alphabet", drawn<int>(11, 300, 4000, 6, id)},
        // Thousands of runs a shard: every look-up table grows, rebuilt from its keys.
        {"drawn runs past the tables' first size", drawn<int>(13, 6000, 300, 10, id)},
    };
    for (const Case<int>& c : ints)
        expectSameStream(c);

    const auto letter = [](int k) { return QChar(0x0627 + k); };
    const Case<QChar> chars[] = {
        {"words with a start mark", {{1, {'$', QChar(0x0628), QChar(0x0643)}}, {2, {'$', QChar(0x0643)}}}},
        {"drawn words", drawn<QChar>(3, 500, 20, 12, letter)},
    };
    for (const Case<QChar>& c : chars)
        expectSameStream(c);

    const auto word = [](int k) { return QStringLiteral("w%1").arg(k); };
    const Case<QString> strings[] = {
        {"drawn phrases", drawn<QString>(5, 300, 30, 7, word)},
    };
    for (const Case<QString>& c : strings)
        expectSameStream(c);
}
