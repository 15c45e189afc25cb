// The lean in-memory form of the phrase indexes against the streams they are
// read from: every key, id, count, posting and successor must be what a plain
// QDataStream read of the same bytes into maps and lists gives.
#include "query/ngram/bufferedreader.h"
#include "query/ngram/ngram.h"
#include "query/ngram/ngram2.h"
#include "query/ngram/ngrambuilder.h"
#include "tests/testutil/plainstream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QMap>
#include <QPair>

#include <array>
#include <functional>
#include <limits>
#include <random>

namespace {

using PairMap = testutil::PlainKeys;

QByteArray streamed(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    zvn::setCacheStreamFormat(out);
    write(out);
    return bytes;
}

// Records (a, b, id) as written, with a count in front.
QByteArray records(const QList<std::array<qint32, 3>>& rows)
{
    return streamed([&](QDataStream& out) {
        out << quint32(rows.size());
        for (const auto& r : rows)
            out << r[0] << r[1] << r[2];
    });
}

// The reference: the records read one by one into a map, a key met again
// taking the later id.
bool referenceRead(const QByteArray& bytes, PairMap& map)
{
    QDataStream in(bytes);
    zvn::setCacheStreamFormat(in);
    quint32 n = 0;
    in >> n;
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        qint32 a = 0, b = 0, id = 0;
        in >> a >> b >> id;
        map.insert(qMakePair(a, b), id);
    }
    return in.status() == QDataStream::Ok;
}

bool leanRead(const QByteArray& bytes, zvn::RunKeys& keys, int runCount)
{
    QDataStream in(bytes);
    zvn::setCacheStreamFormat(in);
    return zvn::readRunKeys(in, keys, runCount);
}

// The bytes written to a file behind `prefix` and read from there, the file
// mapped: the stream is the file's own (through the reader the loads use).
bool inPlaceRead(const QByteArray& prefix, const QByteArray& bytes, zvn::RunKeys& keys, int runCount)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keys.bin"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(prefix + bytes) != prefix.size() + bytes.size())
            return false;
    }
    const std::shared_ptr<const MappedFile> mapped = MappedFile::mapWhole(path);
    QFile file(path);
    if (!mapped || !file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open or map " << path.toStdString();
        return false;
    }
    zvn::BufferedReader buffered(&file, 4096);
    QDataStream in(&buffered);
    zvn::setCacheStreamFormat(in);
    QByteArray skipped(prefix.size(), '\0');
    if (in.readRawData(skipped.data(), skipped.size()) != skipped.size())
        return false;
    return zvn::readRunKeys(in, keys, runCount, mapped);
}

// value, successors, order and the written bytes of keys against map.
void expectSameAsMap(const zvn::RunKeys& keys, const PairMap& map, const char* what)
{
    ASSERT_EQ(keys.size(), map.size()) << what;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const int a = it.key().first, b = it.key().second;
        EXPECT_EQ(keys.value(a, b), it.value()) << what << " " << a << "," << b;
        // neighbours wrap at the extremes, where the streams put keys on purpose
        const auto step = [](int v, int d) { return int(quint32(v) + quint32(d)); };
        for (const auto& probe :
             {qMakePair(a, step(b, 1)), qMakePair(a, step(b, -1)), qMakePair(step(a, 1), b), qMakePair(b, a)})
            EXPECT_EQ(keys.value(probe.first, probe.second, -7), map.value(probe, -7)) << what;
        for (int max : {0, 1, 2, 1000}) {
            QList<int> expected;
            for (auto s = map.lowerBound(qMakePair(a, std::numeric_limits<qint32>::min()));
                 s != map.constEnd() && s.key().first == a && expected.size() < max; ++s)
                expected.append(s.key().second);
            EXPECT_EQ(keys.successors(a, max), expected) << what << " " << a << " max " << max;
        }
    }
    const std::vector<zvn::RunKeys::Entry> ordered = keys.ordered();
    int i = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it, ++i) {
        EXPECT_EQ(ordered[size_t(i)].a, it.key().first) << what;
        EXPECT_EQ(ordered[size_t(i)].b, it.key().second) << what;
        EXPECT_EQ(ordered[size_t(i)].id, it.value()) << what;
    }
    const QByteArray mine = streamed([&](QDataStream& out) { zvn::writeRunKeys(out, keys); });
    const QByteArray theirs = streamed([&](QDataStream& out) { out << map; });
    EXPECT_EQ(mine.toHex(), theirs.toHex()) << what;
}

} // namespace

TEST(RunKeys, ReadsWhatAMapOfPairsReads)
{
    struct Case {
        const char* what;
        QList<std::array<qint32, 3>> rows;
    };
    const Case cases[] = {
        {"empty", {}},
        {"largest first, as written", {{{9, 2, 0}}, {{9, 1, 1}}, {{3, 7, 2}}, {{0, 0, 3}}}},
        {"ascending", {{{0, 0, 3}}, {{3, 7, 2}}, {{9, 1, 1}}, {{9, 2, 0}}}},
        {"shuffled", {{{3, 7, 2}}, {{9, 2, 0}}, {{0, 0, 3}}, {{9, 1, 1}}}},
        {"a key twice: the later id", {{{9, 2, 0}}, {{3, 7, 2}}, {{9, 2, 3}}, {{1, 1, 1}}}},
        {"a key twice in written order", {{{9, 2, 0}}, {{9, 2, 1}}, {{3, 7, 2}}}},
        {"negative halves in signed order", {{{5, 1, 0}}, {{0, -1, 1}}, {{-3, 4, 2}}, {{-3, -4, 3}}, {{0, 2, 1}}}},
        {"extremes", {{{2147483647, -2147483647 - 1, 0}}, {{-2147483647 - 1, 2147483647, 1}}, {{0, 0, 2}}}},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = records(c.rows);
        PairMap map;
        ASSERT_TRUE(referenceRead(bytes, map)) << c.what;
        zvn::RunKeys keys;
        ASSERT_TRUE(leanRead(bytes, keys, 4)) << c.what;
        expectSameAsMap(keys, map, c.what);
    }

    // Over many keys in blocks, with repeats: a generated stream.
    std::mt19937 random(38);
    QList<std::array<qint32, 3>> rows;
    for (int i = 0; i < 40000; ++i)
        rows.append(
            std::array<qint32, 3>{{qint32(random() % 300), qint32(random() % 500) - 20, qint32(random() % 1000)}});
    PairMap map;
    ASSERT_TRUE(referenceRead(records(rows), map));
    zvn::RunKeys keys;
    ASSERT_TRUE(leanRead(records(rows), keys, 1000));
    expectSameAsMap(keys, map, "generated");
}

// Read in place from a mapped file: keys in the written order (strictly
// largest first) stay in the file's pages, any other order is read into
// memory; both answer as the map.
TEST(RunKeys, ReadInPlaceFromAMappedFileAnswersAsTheMap)
{
    struct Case {
        const char* what;
        QList<std::array<qint32, 3>> rows;
        bool inPlace;
    };
    QList<std::array<qint32, 3>> written, shuffled;
    {
        std::mt19937 random(5);
        PairMap distinct;
        while (distinct.size() < 50000)
            distinct.insert(qMakePair(qint32(random() % 4000) - 100, qint32(random() % 9000) - 3),
                            distinct.size() % 777);
        for (auto it = distinct.constEnd(); it != distinct.constBegin();) {
            --it;
            written.append(std::array<qint32, 3>{{it.key().first, it.key().second, it.value()}});
        }
        shuffled = written;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
    }
    const Case cases[] = {
        {"empty", {}, false},
        {"one key", {{{4, 5, 0}}}, true},
        {"largest first, as written", {{{9, 2, 0}}, {{9, 1, 1}}, {{3, 7, 2}}, {{0, 0, 3}}}, true},
        {"ascending", {{{0, 0, 3}}, {{3, 7, 2}}, {{9, 1, 1}}, {{9, 2, 0}}}, false},
        {"a key twice in written order", {{{9, 2, 0}}, {{9, 2, 1}}, {{3, 7, 2}}}, false},
        {"negative halves in signed order, as written",
         {{{5, 1, 0}}, {{0, 2, 1}}, {{0, -1, 1}}, {{-3, 4, 2}}, {{-3, -4, 3}}},
         true},
        {"extremes, as written",
         {{{2147483647, -2147483647 - 1, 0}}, {{0, 0, 2}}, {{-2147483647 - 1, 2147483647, 1}}},
         true},
        {"50,000 keys over several blocks, as written", written, true},
        {"the same keys shuffled", shuffled, false},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = records(c.rows);
        PairMap map;
        ASSERT_TRUE(referenceRead(bytes, map)) << c.what;
        for (const QByteArray& prefix : {QByteArray(), QByteArray(13, 'x')}) {
            zvn::RunKeys keys;
            ASSERT_TRUE(inPlaceRead(prefix, bytes, keys, 777)) << c.what;
            EXPECT_EQ(keys.isInPlace(), c.inPlace) << c.what;
            expectSameAsMap(keys, map, c.what);
            // Copies share the pages, and outlive the reader.
            const zvn::RunKeys copy = keys;
            keys.clear();
            EXPECT_EQ(copy.size(), map.size()) << c.what;
            if (!map.isEmpty()) {
                EXPECT_EQ(copy.value(map.firstKey().first, map.firstKey().second), map.first()) << c.what;
            }
        }
    }

    // A stream that is not the mapped file's bytes at its place is read into memory.
    {
        const QByteArray bytes = records({{{9, 2, 0}}, {{3, 7, 1}}});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.bin"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(records({{{8, 2, 0}}, {{3, 7, 1}}}));
        out.close();
        const std::shared_ptr<const MappedFile> mapped = MappedFile::mapWhole(path);
        ASSERT_TRUE(mapped);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        zvn::setCacheStreamFormat(in);
        zvn::RunKeys keys;
        ASSERT_TRUE(zvn::readRunKeys(in, keys, 2, mapped));
        EXPECT_FALSE(keys.isInPlace());
        EXPECT_EQ(keys.value(9, 2), 0);
        EXPECT_EQ(keys.value(8, 2), -1);
    }

    // Damaged: every cut, an id past the runs, a negative id.
    const QByteArray good = records({{{9, 2, 0}}, {{3, 7, 1}}, {{0, 0, 2}}});
    zvn::RunKeys keys;
    for (int n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(inPlaceRead(QByteArray(), good.left(n), keys, 3)) << "cut at " << n;
        EXPECT_TRUE(keys.isEmpty());
    }
    EXPECT_FALSE(inPlaceRead(QByteArray(), good, keys, 2)) << "an id past the runs";
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_FALSE(inPlaceRead(QByteArray(), records({{{9, 2, 0}}, {{1, 1, -1}}}), keys, 3)) << "a negative id";
    EXPECT_TRUE(keys.isEmpty());
}

TEST(RunKeys, DamagedStreamsAreRefused)
{
    const QByteArray good = records({{{9, 2, 0}}, {{3, 7, 1}}, {{0, 0, 2}}});
    zvn::RunKeys keys;
    ASSERT_TRUE(leanRead(good, keys, 3));
    for (int n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(leanRead(good.left(n), keys, 3)) << "cut at " << n;
        EXPECT_TRUE(keys.isEmpty());
    }
    EXPECT_FALSE(leanRead(good, keys, 2)) << "an id past the runs";
    EXPECT_FALSE(leanRead(records({{{1, 1, -1}}}), keys, 3)) << "a negative id";
    EXPECT_FALSE(leanRead(records({{{1, 1, 0}}}).replace(0, 4, QByteArray::fromHex("7fffffff")), keys, 3))
        << "a count past the bytes";
    EXPECT_TRUE(keys.isEmpty());
}

// Keys added in memory, alone and on top of keys read: a map fed the same
// first-seen rule is the reference.
TEST(RunKeys, AddedKeysAnswerAsAMap)
{
    std::mt19937 random(7);
    for (const bool afterRead : {false, true}) {
        PairMap map;
        zvn::RunKeys keys;
        int next = 0;
        if (afterRead) {
            QList<std::array<qint32, 3>> rows;
            for (int i = 0; i < 500; ++i)
                rows.append(std::array<qint32, 3>{{qint32(random() % 40), qint32(random() % 40), qint32(i)}});
            ASSERT_TRUE(referenceRead(records(rows), map));
            ASSERT_TRUE(leanRead(records(rows), keys, 500));
            next = 500;
        }
        for (int i = 0; i < 5000; ++i) {
            const int a = int(random() % 60) - 5, b = int(random() % 60);
            const auto key = qMakePair(a, b);
            const int expected = map.contains(key) ? map.value(key) : next;
            const int got = keys.findOrAdd(a, b, next);
            ASSERT_EQ(got, expected) << a << "," << b;
            if (!map.contains(key))
                map.insert(key, next++);
        }
        expectSameAsMap(keys, map, afterRead ? "added after a read" : "added");
        // Equal to the same keys read from a stream.
        zvn::RunKeys read;
        ASSERT_TRUE(leanRead(streamed([&](QDataStream& out) { out << map; }), read, next));
        EXPECT_TRUE(read == keys);
        read.findOrAdd(1000, 1000, next);
        EXPECT_FALSE(read == keys);
    }
}

namespace {

// An NGram<QString> stream read with nothing but QDataStream into maps and
// lists: the old form of the index.
struct ReferenceIndex {
    QMap<QString, qint32> dictionary;
    QVector<qint32> counts;
    QVector<QList<qint32>> postings;
    struct Level {
        PairMap keys;
        QVector<qint32> counts;
        QVector<QList<qint32>> postings;
    };
    QVector<Level> levels; // entry 0 unused

    bool read(const QByteArray& bytes)
    {
        QDataStream in(bytes);
        zvn::setCacheStreamFormat(in);
        qint32 levelCount = 0, n = 0;
        in >> levelCount >> n >> dictionary;
        testutil::readPlainPostings(in, n, counts, postings);
        levels.resize(levelCount);
        for (int l = 1; l < levelCount; ++l) {
            qint32 runs = 0;
            in >> runs;
            quint32 m = 0;
            in >> m;
            testutil::readPlainKeys(in, m, levels[l].keys);
            testutil::readPlainPostings(in, runs, levels[l].counts, levels[l].postings);
        }
        return in.status() == QDataStream::Ok && in.atEnd();
    }
};

} // namespace

// A generated index as the bulk builder writes it, read into the lean form:
// every run of every level, found through NGram::find from its tokens, gives
// the counts and postings the plain read gives, and the form writes the same
// bytes again.
TEST(PhraseIndexLeanForm, AGeneratedIndexLooksUpAsItsStreamReads)
{
    std::mt19937 random(1000);
    QStringList vocabulary;
    for (const char* w : {"قال",  "حدثنا",   "عن",      "أبي", "هريرة", "رسول", "الله",   "صلى",   "عليه",  "وسلم",
                          "إنما", "الأعمال", "بالنيات", "من",  "كان",   "يؤمن", "باليوم", "الآخر", "فليقل", "خيرا"})
        vocabulary << QString::fromUtf8(w);
    NGramBuilder<QString> builder;
    NGram<QString> added;
    for (int text = 1; text <= 3000; ++text) {
        QList<QString> tokens;
        const int n = int(random() % 9);
        for (int i = 0; i < n; ++i)
            tokens.append(vocabulary.at(int(random() % (i % 2 ? 6 : vocabulary.size()))));
        builder.add(text, tokens);
        ASSERT_TRUE(added.add(text, tokens));
    }
    const QByteArray bytes = streamed([&](QDataStream& out) { builder.save(out); });
    ASSERT_EQ(streamed([&](QDataStream& out) { added.save(out); }).toHex(), bytes.toHex());

    ReferenceIndex ref;
    ASSERT_TRUE(ref.read(bytes));
    ASSERT_GE(ref.levels.size(), 8);
    // What an index read and then added to must write: one built by adds alone.
    const QList<QString> more3001{vocabulary.at(0), vocabulary.at(1), vocabulary.at(2)};
    ASSERT_TRUE(added.add(3001, more3001));
    const QByteArray addedBytes = streamed([&](QDataStream& out) { added.save(out); });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.ng"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    // Read from the bytes in memory, and from the file mapped, its run keys in place.
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "read from the mapped file" : "read from memory");
        NGram<QString> index;
        if (fromFile) {
            const std::shared_ptr<const MappedFile> mapped = MappedFile::mapWhole(path);
            ASSERT_TRUE(mapped);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            zvn::BufferedReader buffered(&file);
            QDataStream in(&buffered);
            zvn::setCacheStreamFormat(in);
            ASSERT_TRUE(index.load(in, mapped));
            ASSERT_TRUE(in.atEnd());
        } else {
            QDataStream in(bytes);
            zvn::setCacheStreamFormat(in);
            ASSERT_TRUE(index.load(in));
        }
        EXPECT_EQ(index.unigrams.postings.isInPlace(), fromFile);
        for (int l = 1; l < index.levelCount(); ++l) {
            EXPECT_EQ(index.levels.at(l)->keys.isInPlace(), fromFile) << l;
            EXPECT_EQ(index.levels.at(l)->postings.isInPlace(), fromFile) << l;
        }
        ASSERT_EQ(index.levelCount(), ref.levels.size());
        EXPECT_EQ(index.unigrams.dictionary, ref.dictionary);
        EXPECT_EQ(index.unigrams.counts, ref.counts);
        QVector<QString> tokenOf(ref.counts.size());
        for (auto it = ref.dictionary.constBegin(); it != ref.dictionary.constEnd(); ++it) {
            tokenOf[it.value()] = it.key();
            EXPECT_EQ(index.find({it.key()}), ref.postings.at(it.value())) << qPrintable(it.key());
        }

        // Each run's tokens, decoded through the reference's keys level by level.
        QVector<QVector<QList<QString>>> runTokens(ref.levels.size());
        long runs = 0;
        for (int l = 1; l < ref.levels.size(); ++l) {
            const ReferenceIndex::Level& level = ref.levels.at(l);
            const NGramIndex& lean = *index.levels.at(l);
            ASSERT_EQ(lean.keys.size(), level.keys.size()) << l;
            EXPECT_EQ(lean.counts.toVector(), level.counts) << l;
            runTokens[l].resize(level.counts.size());
            for (auto it = level.keys.constBegin(); it != level.keys.constEnd(); ++it) {
                QList<QString> tokens =
                    l == 1 ? QList<QString>{tokenOf.at(it.key().first)} : runTokens[l - 1].at(it.key().first);
                tokens.append(tokenOf.at(it.key().second));
                runTokens[l][it.value()] = tokens;
                ASSERT_EQ(lean.keys.value(it.key().first, it.key().second), it.value());
                ASSERT_EQ(lean.postingsOf(it.value()), level.postings.at(it.value()));
                ++runs;
            }
            for (int r = 0; r < runTokens[l].size(); ++r)
                ASSERT_EQ(index.find(runTokens[l][r]), level.postings.at(r)) << l << " run " << r;
        }
        EXPECT_GT(runs, 5000);
        // Runs that never occur: an unknown word, and a known pair reversed.
        EXPECT_TRUE(index.find({vocabulary.at(0), QStringLiteral("غير")}).isEmpty());
        EXPECT_EQ(streamed([&](QDataStream& out) { index.save(out); }).toHex(), bytes.toHex());

        // An index read and then added to answers as one built by adds alone.
        NGram<QString> more = std::move(index);
        ASSERT_TRUE(more.add(3001, more3001));
        EXPECT_EQ(streamed([&](QDataStream& out) { more.save(out); }).toHex(), addedBytes.toHex());
    }

    // A file cut anywhere is refused when read in place, as from memory.
    std::vector<int> cuts{0, 1, 4, 8, bytes.size() - 1};
    for (int k = 1; k < 120; ++k)
        cuts.push_back(int(qint64(bytes.size()) * k / 120) + k % 7);
    for (int cut : cuts) {
        const QString cutPath = dir.filePath(QStringLiteral("cut.ng"));
        QFile::remove(cutPath);
        QFile out(cutPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(cut));
        out.close();
        const std::shared_ptr<const MappedFile> mapped = MappedFile::mapWhole(cutPath);
        QFile file(cutPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        zvn::BufferedReader buffered(&file);
        QDataStream in(&buffered);
        zvn::setCacheStreamFormat(in);
        NGram<QString> index;
        EXPECT_FALSE(index.load(in, mapped) && in.atEnd()) << "cut at " << cut;
        EXPECT_EQ(index.levelCount(), 1) << "cut at " << cut;
    }
}

namespace {
// n, then the counts as int32s, as a counting level's counts are written.
QByteArray countsBytes(const QVector<int>& counts)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    zvn::setCacheStreamFormat(out);
    out << qint32(counts.size());
    for (int c : counts)
        out << qint32(c);
    return bytes;
}
} // namespace

// Counts read in place from the mapped file answer as those read into memory,
// and a change takes them into memory first.
TEST(RunCounts, ReadInPlaceAnswersAsInMemoryAndAChangeCopiesThem)
{
    QVector<int> counts;
    for (int i = 0; i < 20000; ++i)
        counts.append(i % 7 == 0 ? -i : i * 131);
    const QByteArray bytes = countsBytes(counts);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counts.bin"));
    const QByteArray prefix("abc"); // the counts at an odd place in the file
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(prefix + bytes), prefix.size() + bytes.size());
    }
    const std::shared_ptr<const MappedFile> mapped = MappedFile::mapWhole(path);
    ASSERT_TRUE(mapped);

    struct Case {
        const char* what;
        bool fromFile;
        bool expectInPlace;
    };
    for (const Case c : {Case{"the file's own stream", true, true}, Case{"other bytes", false, false}}) {
        SCOPED_TRACE(c.what);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        zvn::BufferedReader buffered(&file, 4096);
        // Other counts at the same place: read into memory, not taken from the file.
        QVector<int> expected = counts;
        if (!c.fromFile)
            expected[0] = 12345;
        QByteArray other = prefix + countsBytes(expected);
        QBuffer memory(&other);
        memory.open(QIODevice::ReadOnly);
        QDataStream in(c.fromFile ? static_cast<QIODevice*>(&buffered) : &memory);
        zvn::setCacheStreamFormat(in);
        QByteArray skipped(prefix.size(), '\0');
        ASSERT_EQ(in.readRawData(skipped.data(), skipped.size()), skipped.size());
        zvn::RunCounts read;
        ASSERT_TRUE(read.read(in, mapped));
        EXPECT_EQ(read.isInPlace(), c.expectInPlace);
        EXPECT_EQ(read.toVector(), expected);
        EXPECT_EQ(read.value(counts.size(), -9), -9);
        read.increment(5);
        EXPECT_FALSE(read.isInPlace());
        QVector<int> changed = expected;
        ++changed[5];
        EXPECT_EQ(read.toVector(), changed);
    }

    // A stream that ends early is refused.
    QDataStream cut(bytes.left(bytes.size() - 1));
    zvn::setCacheStreamFormat(cut);
    zvn::RunCounts refused;
    EXPECT_FALSE(refused.read(cut));
}
