/*
 * Builds small indexers, turns them into bytes and back, and checks that sound bytes return the
 * same entities and relations while damaged ones are refused. Cases on the format go from sample()
 * through written() and readBack() and compare with equals() or byte for byte. Saving by path adds
 * a checksum file beside the data, which catches changed ids that still parse. Later cases give
 * the same bytes to the stream read and to the read straight from a file, which must agree. The
 * cases on Indexer itself cover numbering, clashes, cached look-ups, removal and the freeing of
 * shared handles.
 */
#include "query/engine/indexer.h"
#include "query/engine/indexerfile.h"
#include "core/checksumfile.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include "tests/testutil/mutants.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Array<int> ints(std::initializer_list<int> values)
{
    return Array<int>(QVector<int>(values));
}

std::vector<int> vec(const Array<int>& a)
{
    return std::vector<int>(a.data(), a.data() + a.size());
}

QByteArray written(const Ref<Indexer>& indexer)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    // Writer and reader have to set the same stream version, since the encoding of some Qt types
    // changes with it. The default byte order stores the high byte of a number first.
    out.setVersion(QDataStream::Qt_4_6);
    indexer->write(out);
    return bytes;
}

Ref<Indexer> readBack(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_6);
    return Indexer::read(in);
}

// Two entities, a relation, its inverse and a relation under the empty name.
Ref<Indexer> sample()
{
    // text gets entity number 1 and chains 2. The first pairs become rows 1, 3 and 10 with targets
    // {7, 8}, {8} and {7}. That relation is number 1, its inverse 2 and the empty-named one 3;
    // later cases count on these numbers.
    Ref<Indexer> ix(new Indexer());
    Ref<Entity> text = ix->addEntity(QStringLiteral("text"), ints({1, 2, 3, 10}));
    Ref<Entity> chains = ix->addEntity(QStringLiteral("chains"), ints({7, 8}));
    Array<int> f, t, o;
    Relation::buildAdjacencyFromPairs(ints({1, 1, 3, 10}), ints({7, 8, 8, 7}), f, t, o);
    ix->addRelation(QStringLiteral("text-chains"), text, chains, f, t, o);
    ix->createInverse(QStringLiteral("text-chains"), QStringLiteral("text-chains-inverse"));
    Relation::buildAdjacencyFromPairs(ints({8}), ints({2}), f, t, o);
    ix->addRelation(QString(), chains, text, f, t, o);
    return ix;
}

QByteArray hex(const char* s)
{
    return QByteArray::fromHex(QByteArray(s).replace(' ', ""));
}

} // namespace

TEST(IndexerFile, SingleEntityGoldenBytes)
{
    Ref<Indexer> ix(new Indexer());
    ix->addEntity(QStringLiteral("a"), ints({7}));
    // In order: 1 entity, 0 relations, next entity number 2, next relation number 1, then entity
    // number 1, name length 1, the name, 1 id and the id 7. Eight 4-byte numbers and a 2-byte name
    // make 34 bytes.
    const QByteArray expected = hex("00000001 00000000 00000002 00000001 00000001 00000001 6100 00000001 00000007");
    ASSERT_EQ(expected.size(), 34);
    EXPECT_EQ(written(ix), expected);
    // A new indexer starts out modified; writing it clears the flag, and one just read is
    // unmodified too.
    EXPECT_FALSE(ix->isModified());

    Ref<Indexer> back = readBack(expected);
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(back->equals(ix));
    EXPECT_FALSE(back->isModified());
}

// The length before a name counts UTF-16 units, not bytes: "text" gives 4 for 8 bytes. Lengths
// have their high byte first but units their low byte, so U+0646 U+0635 is stored as 46 06 35 06.
TEST(IndexerFile, NameEncodingIsUtf16LowByteFirst)
{
    Ref<Indexer> ix(new Indexer());
    ix->addEntity(QStringLiteral("text"), ints({}));
    ix->addEntity(QStringLiteral("نص"), ints({}));
    const QByteArray bytes = written(ix);
    EXPECT_TRUE(bytes.contains(hex("00000004 74006500 78007400")));
    EXPECT_TRUE(bytes.contains(hex("00000002 46063506")));
    Ref<Indexer> back = readBack(bytes);
    ASSERT_FALSE(back.isNull());
    EXPECT_FALSE(back->getEntity(QStringLiteral("نص")).isNull());
}

TEST(IndexerFile, RoundTripIsByteForByte)
{
    Ref<Indexer> ix = sample();
    const QByteArray first = written(ix);
    Ref<Indexer> back = readBack(first);
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(back->equals(ix));
    EXPECT_EQ(written(back), first);
    // The empty-named relation survives and is found by the empty name.
    ASSERT_FALSE(back->getRelation(QString()).isNull());
    EXPECT_EQ(vec(back->getRelation(QString())->getTargets(8)), (std::vector<int>{2}));
    EXPECT_EQ(vec(back->getRelation(QStringLiteral("text-chains-inverse"))->getTargets(8)), (std::vector<int>{3, 1}));
}

// The read has to use up its input exactly: each shorter prefix is refused, the empty one
// included, and so is one byte too many.
TEST(IndexerFile, EveryTruncationIsRefused)
{
    const QByteArray whole = written(sample());
    for (int n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(readBack(whole.left(n)).isNull());
    }
    EXPECT_TRUE(readBack(whole + QByteArray(1, '\0')).isNull()); // trailing bytes
}

TEST(IndexerFile, DamagedContentIsRefused)
{
    // Two entities, no relations, next numbers 3 and 1. The cases using it clash first in the name
    // (a twice), then in the number (1 twice).
    const QByteArray header2 = hex("00000002 00000000 00000003 00000001");
    // ffffffff is read as -1, and 7fffffff as 2147483647, a name length whose size in bytes no
    // longer fits a 32-bit int. In the last two cases the relation's arrays are rows, targets and
    // offsets: with one target an offset of 2 points past the end, and one row without an offset
    // has no place to start.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"duplicate entity name",
         header2 + hex("00000001 00000001 6100 00000000") + hex("00000002 00000001 6100 00000000")},
        {"duplicate entity number",
         header2 + hex("00000001 00000001 6100 00000000") + hex("00000001 00000001 6200 00000000")},
        {"relation to a missing entity",
         hex("00000001 00000001 00000002 00000002") + hex("00000001 00000001 6100 00000000")
             + hex("00000001 00000001 7200 00000001 00000009 00000000 00000000 00000000")},
        {"negative array count", hex("00000001 00000000 00000002 00000001") + hex("00000001 00000001 6100 ffffffff")},
        {"array count beyond the file",
         hex("00000001 00000000 00000002 00000001") + hex("00000001 00000001 6100 00001000 00000001")},
        {"name length beyond the file",
         hex("00000001 00000000 00000002 00000001") + hex("00000001 7fffffff 6100 00000000")},
        {"entity count beyond the file", hex("7fffffff 00000000 00000002 00000001")},
        {"offsets past the targets",
         hex("00000001 00000001 00000002 00000002") + hex("00000001 00000001 6100 00000001 00000005")
             + hex("00000001 00000001 7200 00000001 00000001 00000001 00000005 00000001 00000005 00000001 00000002")},
        {"offsets and rows differ in number",
         hex("00000001 00000001 00000002 00000002") + hex("00000001 00000001 6100 00000001 00000005")
             + hex("00000001 00000001 7200 00000001 00000001 00000001 00000005 00000001 00000005 00000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(readBack(c.bytes).isNull());
    }
}

TEST(IndexerFile, HeaderNumbersAreRaisedNeverLowered)
{
    // Next entity number 1 in the header, but an entity numbered 5.
    Ref<Indexer> ix = readBack(hex("00000001 00000000 00000001 00000007 00000005 00000001 6100 00000000"));
    ASSERT_FALSE(ix.isNull());
    // Entity 5 lifts the next number from 1 to 6, so a later addition can't take a number in use.
    // The 7 stays, though no relation requires it.
    EXPECT_EQ(ix->nextEntityNumber, 6);
    EXPECT_EQ(ix->nextRelationNumber, 7);
    // No relations, and a negative count reads as none.
    EXPECT_TRUE(ix->relations.isEmpty());
    Ref<Indexer> negative = readBack(hex("00000000 ffffffff 00000001 00000001"));
    ASSERT_FALSE(negative.isNull());
    EXPECT_TRUE(negative->relations.isEmpty());
}

TEST(IndexerFile, SaveAndReadThroughFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("5.bin"));
    IndexerFileStatus status;
    // The handle is null for an absent file and for a damaged one, so the status is what tells
    // them apart.
    EXPECT_TRUE(readIndexerFile(path, &status).isNull());
    EXPECT_EQ(status, IndexerFileStatus::Missing);

    Ref<Indexer> ix = sample();
    ASSERT_TRUE(saveIndexerFile(ix, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), written(sample()));
    f.close();
    Ref<Indexer> back = readIndexerFile(path, &status);
    EXPECT_EQ(status, IndexerFileStatus::Read);
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(back->equals(ix));

    // Byte 40 falls inside the first entity: the header takes 16 bytes and the shorter entity,
    // chains, 32. The file therefore ends in mid-entity.
    ASSERT_TRUE(f.resize(40));
    EXPECT_TRUE(readIndexerFile(path, &status).isNull());
    EXPECT_EQ(status, IndexerFileStatus::Damaged);
    EXPECT_FALSE(saveIndexerFile(ix, dir.filePath(QStringLiteral("missing/5.bin"))));
}

TEST(Indexer, RegistrationNumbersAndRefusals)
{
    Ref<Indexer> ix(new Indexer());
    EXPECT_TRUE(ix->isModified());
    Ref<Entity> a = ix->addEntity(QStringLiteral("a"), ints({1, 2}));
    EXPECT_EQ(a->number, 1);
    EXPECT_TRUE(ix->addEntity(QStringLiteral("a"), ints({3})).isNull());
    EXPECT_EQ(ix->addEntity(QStringLiteral("b"), ints({5}))->number, 2); // the refusal used no number
    Ref<Entity> b = ix->getEntity(QStringLiteral("b"));
    EXPECT_TRUE(ix->getEntityByNumber(2) == b);
    EXPECT_TRUE(ix->getEntityByNumber(9).isNull());

    Array<int> f, t, o;
    Relation::buildAdjacencyFromPairs(ints({1}), ints({5}), f, t, o);
    Ref<Relation> ab = ix->addRelation(QStringLiteral("a-b"), a, b, f, t, o);
    EXPECT_EQ(ab->number, 1);
    EXPECT_TRUE(a->relations.contains(QStringLiteral("a-b")));
    EXPECT_TRUE(b->relations.contains(QStringLiteral("a-b")));
    // An inverse whose name is taken still uses up its number.
    EXPECT_TRUE(ix->createInverse(QStringLiteral("a-b"), QStringLiteral("a-b")).isNull());
    // A source that doesn't exist is turned down before a number is drawn. The refused call above
    // used up 2 and this one nothing, so b-a gets 3.
    EXPECT_TRUE(ix->createInverse(QStringLiteral("zz"), QStringLiteral("x")).isNull());
    EXPECT_EQ(ix->createInverse(QStringLiteral("a-b"), QStringLiteral("b-a"))->number, 3);
    EXPECT_TRUE(ix->getRelationByNumber(3) == ix->getRelation(QStringLiteral("b-a")));
    // In these two calls the names are free but the numbers are taken, 1 by entity a and 3 by
    // relation b-a, which is enough for a refusal.
    EXPECT_TRUE(ix->registerEntity(1, QStringLiteral("c"), ints({})).isNull());
    EXPECT_TRUE(ix->registerRelation(3, QStringLiteral("new"), a, b, f, t, o).isNull());
}

TEST(Indexer, EmptyAndFullResults)
{
    Ref<Indexer> ix(new Indexer());
    QVector<int> thirteen, sixteen;
    for (int i = 0; i < 16; ++i) {
        if (i < 13)
            thirteen.append(i);
        sixteen.append(i);
    }
    ix->addEntity(QStringLiteral("13"), Array<int>(thirteen));
    ix->addEntity(QStringLiteral("16"), Array<int>(sixteen));
    Ref<QueryResult> full13 = ix->createFullResult(QStringLiteral("13"));
    EXPECT_EQ(full13->bits.size(), 2);
    // 13 elements are 8 + 5, so the second byte has its low five bits set, 0x1F, and its spare
    // bits are clear before count() has run. With 16 nothing is spare, and a mask made from 16 % 8
    // = 0 must not empty the last byte.
    EXPECT_EQ(full13->bits[0], 0xFF);
    EXPECT_EQ(full13->bits[1], 0x1F);
    Ref<QueryResult> full16 = ix->createFullResult(QStringLiteral("16"));
    EXPECT_EQ(full16->bits[1], 0xFF);
    EXPECT_EQ(full16->count(), 16);
    EXPECT_EQ(ix->createEmptyResult(QStringLiteral("13"))->count(), 0);
    EXPECT_TRUE(ix->createFullResult(QStringLiteral("none")).isNull());
    EXPECT_TRUE(ix->createEmptyResult(QStringLiteral("none")).isNull());
}

TEST(Indexer, RelationIndexListsEveryRelationOfAnEntity)
{
    Ref<Indexer> ix = sample();
    // The index leads from an entity's number to the numbers of the relations that start there.
    // Pairs fed to buildAdjacencyFromPairs in plain name order would give chains two rows, and a
    // look-up finds the later one, losing relation 3. The pairs need grouping by entity first.
    Ref<Relation> index = ix->getRelationIndex();
    EXPECT_TRUE(ix->getRelationIndex() == index); // kept until something is added
    const int text = ix->getEntity(QStringLiteral("text"))->number;
    const int chains = ix->getEntity(QStringLiteral("chains"))->number;
    // "chains" starts the empty-named relation and the inverse; in name order
    // they are not adjacent to each other ("", "text-chains", "text-chains-inverse").
    EXPECT_EQ(vec(index->getTargets(chains)), (std::vector<int>{3, 2}));
    EXPECT_EQ(vec(index->getTargets(text)), (std::vector<int>{1}));

    Array<int> f, t, o;
    Relation::buildAdjacencyFromPairs(ints({1}), ints({2}), f, t, o);
    ix->addRelation(QStringLiteral("zz"), ix->getEntity(QStringLiteral("text")), ix->getEntity(QStringLiteral("text")),
                    f, t, o);
    Ref<Relation> rebuilt = ix->getRelationIndex();
    // An addition leads to a new index object and leaves the old one alone, so code that keeps a
    // handle has to ask again after adding.
    EXPECT_FALSE(rebuilt == index);
    EXPECT_EQ(vec(rebuilt->getTargets(text)), (std::vector<int>{1, 4}));
}

TEST(Indexer, TestRelationReportsDifferences)
{
    Ref<Indexer> ix = sample();
    QStringList log;
    const Ref<Relation> r = ix->getRelation(QStringLiteral("text-chains"));
    EXPECT_TRUE(ix->testRelation(r, {{1, {7, 8}}, {3, {8}}}, log));
    EXPECT_EQ(log, QStringList{QStringLiteral("Testing relation: text-chains")});
    log.clear();
    // Id 1 yields 7 and 8 where one was expected: the counts differ, but 7 is there. Id 3 yields
    // just 8: the count fits, but 7 is missing. With the heading that makes three lines.
    EXPECT_FALSE(ix->testRelation(r, {{1, {7}}, {3, {7}}}, log));
    EXPECT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(1), QStringLiteral("Entity (text:1) produced 2 elements from query and has 1 from Data source"));
    EXPECT_EQ(log.at(2), QStringLiteral("Entity (text:3) does not produce relation with (chains:7) from query"));
}

TEST(IndexerDeath, RemovedEntityMarksItsRelations)
{
    Ref<Indexer> ix = sample();
    Ref<Entity> chains = ix->getEntity(QStringLiteral("chains"));
    Ref<Relation> textChains = ix->getRelation(QStringLiteral("text-chains"));
    ix->removeEntity(chains);
    EXPECT_TRUE(ix->getEntity(QStringLiteral("chains")).isNull());
    EXPECT_TRUE(textChains->deleted);
    // A death test runs its statement in a child process, so this one carries on. The pattern is a
    // regular expression, hence the escaped brackets, and has to follow the printed message letter
    // for letter.
    EXPECT_DEATH(textChains->Query(ints({1})), "\\[Realtion::Query\\] Relation marked as deleted");
    EXPECT_DEATH(chains->RegisterRelation(textChains), "\\[RegisterRelation\\] Entity is deleted");

    ix->removeRelation(ix->getRelation(QString()));
    EXPECT_TRUE(ix->getRelation(QString()).isNull());
    EXPECT_FALSE(ix->getEntity(QStringLiteral("text"))->relations.contains(QString()));
    // The inverse also ends at the removed chains, yet text still lists it. Removing an entity
    // leaves such entries at the other end; removeRelation takes out the entry of the relation it
    // is given.
    EXPECT_TRUE(ix->getEntity(QStringLiteral("text"))->relations.contains(QStringLiteral("text-chains-inverse")));
}

TEST(IndexerFile, CorruptedBytesAreRefusedOrUsableNeverFatal)
{
    const QByteArray whole = written(sample());
    int accepted = 0;
    for (int i = 0; i < whole.size(); ++i) {
        // Depending on the byte hit, these values make a count zero, negative, huge or off by one:
        // 4 with a high byte of 0x7F becomes 0x7F000004.
        for (int v : {0x00, 0xFF, 0x7F, uchar(whole[i]) ^ 0x01}) {
            QByteArray bytes = whole;
            bytes[i] = char(v);
            Ref<Indexer> ix = readBack(bytes);
            if (ix.isNull())
                continue;
            ++accepted;
            // Whatever was accepted answers every look-up within its arrays.
            for (const Ref<Relation>& r : qAsConst(ix->relations)) {
                // Asking for each row walks the offsets and targets, so an offset that was wrongly
                // accepted would lead outside the array here.
                r->Query(r->firstIds)->toArray();
                r->Inverse(999, QStringLiteral("probe"))->Query(r->targets);
                for (int k = 0; k < r->firstIds.size(); ++k)
                    r->getTargets(r->firstIds[k]);
            }
            EXPECT_EQ(written(ix).size(), bytes.size());
        }
    }
    EXPECT_GT(accepted, 0); // changes inside id values keep the file readable
}

// Entities list their relations and relations hold their entities. Counted handles in such a ring
// don't reach zero by themselves, so the links have to be undone when the indexer goes.
TEST(IndexerLifetime, TheLastIndexerHandleFreesItsEntitiesAndRelations)
{
    Ref<Entity> text;
    Ref<Relation> relation;
    {
        Ref<Indexer> ix = sample();
        text = ix->getEntity(QStringLiteral("text"));
        relation = ix->getRelation(QStringLiteral("text-chains"));
        ASSERT_FALSE(text.isNull());
        ASSERT_FALSE(relation.isNull());
    }
    // Only our handles are left: nothing inside the freed indexer still holds them.
    EXPECT_EQ(relation.refCount(), 1);
    // text is also an end of the inverse and of the empty-named relation; a higher count would
    // mean that one of them is still alive.
    EXPECT_EQ(text.refCount(), 2); // ours and the relation's `first`
}

// Every mutant of a saved "5.bin" (its checksum file kept) reads as damaged,
// so the start builds the indexer again rather than trusting a changed name.
TEST(IndexerFile, MutantsReadAsDamaged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("5.bin"));
    ASSERT_TRUE(saveIndexerFile(sample(), path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    for (const testutil::Mutant& m : testutil::mutantsOf(good, 100, 10)) {
        // Truncating keeps the tail of a longer earlier mutant out of this one. The checksum file
        // still belongs to the good bytes, which gives away a changed id that parses well.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(m.bytes);
        f.close();
        IndexerFileStatus status;
        EXPECT_TRUE(readIndexerFile(path, &status).isNull()) << qPrintable(m.what);
        EXPECT_EQ(status, IndexerFileStatus::Damaged) << qPrintable(m.what);
    }
    // The same bytes without their checksum file are refused too.
    ASSERT_TRUE(saveIndexerFile(sample(), path));
    // The save just before put good data back, so the absent checksum is the one thing amiss.
    // Missing is the status for an absent data file, not for this.
    ASSERT_TRUE(QFile::remove(path + ".crc"));
    IndexerFileStatus status;
    EXPECT_TRUE(readIndexerFile(path, &status).isNull());
    EXPECT_EQ(status, IndexerFileStatus::Damaged);
}

namespace {

// The file read: the bytes written to a file of their own and read from it;
// whatever it accepts, it sums the whole file.
Ref<Indexer> readInPlace(const QByteArray& bytes, int threads)
{
    // The folder and its file are deleted on return, while callers go on using the indexer. This
    // read needs no checksum file; it hands back the sum it worked out.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("5.bin"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return Ref<Indexer>();
    f.close();
    quint32 crc = 0;
    qint64 size = -1;
    const Ref<Indexer> read = Indexer::read(path, threads, &crc, &size);
    if (!read.isNull()) {
        EXPECT_EQ(size, bytes.size());
        EXPECT_EQ(crc, checksum::crcOf(bytes));
    }
    return read;
}

// Both reads refuse, or both give the same indexer.
void expectSameRead(const QByteArray& bytes, int threads)
{
    const Ref<Indexer> streamed = readBack(bytes);
    const Ref<Indexer> inPlace = readInPlace(bytes, threads);
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // bytes. It also keeps a null handle from being used below.
    ASSERT_EQ(streamed.isNull(), inPlace.isNull());
    if (!streamed.isNull()) {
        EXPECT_TRUE(inPlace->equals(streamed));
        EXPECT_EQ(inPlace->nextEntityNumber, streamed->nextEntityNumber);
        EXPECT_EQ(inPlace->nextRelationNumber, streamed->nextRelationNumber);
        // This has to come before the written() calls, since writing clears the flag and would
        // hide a wrong one.
        EXPECT_FALSE(inPlace->isModified());
        EXPECT_EQ(written(inPlace), written(streamed));
    }
}

} // namespace

// The read straight from the file accepts and refuses exactly what the
// stream read does: every cut, every damaged case, every changed byte.
TEST(IndexerFile, TheInPlaceReadAgreesWithTheStreamRead)
{
    const QByteArray whole = written(sample());
    expectSameRead(whole, 4);
    for (int n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        expectSameRead(whole.left(n), 2);
    }
    expectSameRead(whole + QByteArray(1, '\0'), 2);
    for (int i = 0; i < whole.size(); ++i) {
        for (int v : {0x00, 0xFF, 0x7F, uchar(whole[i]) ^ 0x01}) {
            SCOPED_TRACE(i);
            QByteArray bytes = whole;
            bytes[i] = char(v);
            expectSameRead(bytes, 3);
        }
    }
}

// Arrays of millions of ids are cut into pieces read, summed and converted
// on several threads; the ids and the file's crc come back whatever the
// thread count.
TEST(IndexerFile, LargeArraysReadInPlaceOnSeveralThreads)
{
    const int n = 3 * (1 << 20) + 12345;
    QVector<int> textIds(n), firsts(n), seconds(n);
    for (int i = 0; i < n; ++i) {
        textIds[i] = 7 + 3 * i;
        firsts[i] = 7 + 3 * i;
        // 7919 is prime and doesn't divide n, so the remainders run through 0 to n - 1 once each
        // and no target repeats. Position 1 gives 7 + 3 * 7919 = 23764. The product reaches about
        // 25 billion, hence qint64.
        seconds[i] = 7 + 3 * int((qint64(i) * 7919) % n);
    }
    Ref<Indexer> ix(new Indexer());
    Ref<Entity> text = ix->addEntity(QStringLiteral("text"), Array<int>(textIds));
    Array<int> f, t, o;
    Relation::buildAdjacencyFromPairs(Array<int>(firsts), Array<int>(seconds), f, t, o);
    ix->addRelation(QStringLiteral("text-text"), text, text, f, t, o);
    const QByteArray bytes = written(ix);
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        const Ref<Indexer> back = readInPlace(bytes, threads);
        ASSERT_FALSE(back.isNull());
        EXPECT_TRUE(back->equals(ix));
        const Ref<Relation> r = back->getRelation(QStringLiteral("text-text"));
        ASSERT_FALSE(r.isNull());
        // equals() has compared the contents; this adds the look-up by id at both ends, in the
        // middle and on either side of position 1048576.
        for (int i : {0, 1, (1 << 20) - 1, 1 << 20, n / 2, n - 1})
            EXPECT_EQ(vec(r->getTargets(7 + 3 * i)), (std::vector<int>{7 + 3 * int((qint64(i) * 7919) % n)}));
    }
}
