/*
 * Checks sets of an entity's ids kept as one bit per element, where an id's position in the entity
 * picks its bit, lowest bit of the first byte first. Ids go in through add and its list forms,
 * sets are combined with And, Or and Not, and come out through count, contains and toArray. Much
 * of the checking is about the spare bits of the last byte, which exist when the element count is
 * no multiple of 8 and must not count as members.
 */
#include "query/engine/entity.h"
#include "query/engine/indexer.h"
#include "query/engine/queryresult.h"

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

// Ids start at 100, so an id mistaken for its position gives a wrong answer instead of passing by
// luck.
Ref<Entity> entityOf(int n)
{
    QVector<int> ids;
    for (int i = 0; i < n; ++i)
        ids.append(100 + i);
    return Ref<Entity>(new Entity(1, QStringLiteral("e"), Array<int>(ids)));
}

Ref<QueryResult> emptyOf(const Ref<Entity>& e)
{
    return Ref<QueryResult>(new QueryResult(e, Array<unsigned char>(QueryResult::byteCount(e->elementCount()))));
}

} // namespace

TEST(Entity, PositionsAndRepeatedIds)
{
    Ref<Entity> e(new Entity(3, QStringLiteral("x"), ints({4, 9, 7, 1, 8, 7})));
    EXPECT_EQ(e->indexOf(7), 5); // a repeated id keeps its later position
    EXPECT_EQ(e->indexOf(4), 0);
    EXPECT_EQ(e->indexOf(2), -1);
    // idsAt takes positions, not ids, and answers in the order asked: positions 3, 0 and 5 hold 1,
    // 4 and 7.
    EXPECT_EQ(vec(e->idsAt(ints({3, 0, 5}))), (std::vector<int>{1, 4, 7}));

    // Sparse ids take the hash path: the same answers.
    Ref<Entity> sparse(new Entity(4, QStringLiteral("y"), ints({1000000000, -5, 7, 1000000000 - 3})));
    EXPECT_EQ(sparse->indexOf(-5), 1);
    EXPECT_EQ(sparse->indexOf(999999997), 3);
    EXPECT_EQ(sparse->indexOf(8), -1);
}

TEST(Entity, EqualsComparesNumberNameAndIds)
{
    Ref<Entity> a(new Entity(1, QStringLiteral("a"), ints({1, 2, 3})));
    EXPECT_TRUE(a->equals(Ref<Entity>(new Entity(1, QStringLiteral("a"), ints({1, 2, 3})))));
    EXPECT_FALSE(a->equals(Ref<Entity>(new Entity(2, QStringLiteral("a"), ints({1, 2, 3})))));
    EXPECT_FALSE(a->equals(Ref<Entity>(new Entity(1, QStringLiteral("b"), ints({1, 2, 3})))));
    // The same ids in another order make a different entity, because a result's bits stand for
    // positions.
    EXPECT_FALSE(a->equals(Ref<Entity>(new Entity(1, QStringLiteral("a"), ints({1, 3, 2})))));
}

TEST(QueryResult, CountAndListWithSpareBits)
{
    // (element count, full count, last byte of Not(empty) after count)
    struct Case {
        int n;
        int lastByte;
    } cases[] = {{16, 0xFF}, {13, 0x1F}, {1, 0x01}, {8, 0xFF}, {65, 0x01}, {200, 0xFF}, {203, 0x07}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Ref<Entity> e = entityOf(c.n);
        Ref<QueryResult> empty = emptyOf(e);
        EXPECT_EQ(empty->count(), 0);
        Ref<QueryResult> full = empty->Not();
        // Not() can leave spare bits set and count() clears them, so the last byte is checked
        // after this call. For 13 elements, 8 + 5, it ends as 0x1F; for 203, 25 * 8 + 3, as 0x07.
        EXPECT_EQ(full->count(), c.n);
        EXPECT_EQ(full->bits[full->bits.size() - 1], c.lastByte);
        Array<int> all = full->toArray();
        ASSERT_EQ(all.size(), c.n);
        for (int i = 0; i < c.n; ++i)
            EXPECT_EQ(all[i], 100 + i);
        EXPECT_EQ(full->Not()->count(), 0);
    }
}

TEST(QueryResult, EmptyEntityHasNoBytes)
{
    Ref<Entity> e = entityOf(0);
    Ref<QueryResult> r = emptyOf(e);
    EXPECT_EQ(r->bits.size(), 0);
    EXPECT_EQ(r->count(), 0);
    EXPECT_EQ(r->toArray().size(), 0);
    // With no elements there is no last byte, so clearing spare bits must not reach for one.
    EXPECT_EQ(r->Not()->bits.size(), 0);
    EXPECT_EQ(r->Not()->count(), 0);
}

TEST(QueryResult, MembersComeInElementOrder)
{
    Ref<Entity> e(new Entity(1, QStringLiteral("e"), ints({30, 10, 20})));
    Ref<QueryResult> r = emptyOf(e);
    EXPECT_TRUE(r->add(10));
    EXPECT_TRUE(r->add(30));
    // 30 is at position 0 and 10 at position 1, so the list follows neither the order of adding
    // nor the size of the ids. The two lowest bits give 0x03.
    EXPECT_EQ(vec(r->toArray()), (std::vector<int>{30, 10}));
    EXPECT_EQ(r->bits[0], 0x03);
}

TEST(QueryResult, AddRemoveAndMembership)
{
    Ref<Entity> e = entityOf(13);
    Ref<QueryResult> r = emptyOf(e);
    EXPECT_FALSE(r->add(5)); // not an element
    EXPECT_EQ(r->count(), 0);
    EXPECT_TRUE(r->add(101));
    EXPECT_TRUE(r->add(101)); // already set: still true
    // The return value counts list entries that are elements, not bits newly set: 102 counts twice
    // and 7 not at all. The set itself then holds 101 and 102.
    EXPECT_EQ(r->addList({102, 102, 7}), 2);
    EXPECT_EQ(r->count(), 2);
    EXPECT_TRUE(r->contains(102));
    EXPECT_TRUE(r->isElement(112));
    EXPECT_FALSE(r->contains(112));
    EXPECT_TRUE(r->remove(102));
    EXPECT_FALSE(r->remove(99));
    EXPECT_FALSE(r->contains(102));
    EXPECT_EQ(r->removeArray(ints({101, 5})), 1);
    EXPECT_EQ(r->addArray(ints({100, 112, 113})), 2);
    EXPECT_EQ(vec(r->toArray()), (std::vector<int>{100, 112}));

    // Spare bits set by Not never count as members.
    Ref<QueryResult> n = emptyOf(e)->Not();
    EXPECT_FALSE(n->contains(113));
    EXPECT_FALSE(n->isElement(113));
}

TEST(QueryResult, AndOrNotAgreeWithBitByBitOracle)
{
    // Large enough to run through the word loop and a byte tail.
    const int n = 1000;
    Ref<Entity> e = entityOf(n);
    Ref<QueryResult> a = emptyOf(e), b = emptyOf(e);
    std::vector<bool> sa(n), sb(n);
    quint32 seed = 12345;
    for (int i = 0; i < n; ++i) {
        // The fixed seed repeats the same sets on each run, and unsigned arithmetic wraps without
        // trouble. The bits are taken from 16 up because the low bits of such a generator repeat
        // after short periods.
        seed = seed * 1103515245u + 12345u;
        sa[i] = (seed >> 16) & 1;
        sb[i] = (seed >> 17) % 3 == 0;
        if (sa[i])
            a->add(100 + i);
        if (sb[i])
            b->add(100 + i);
    }
    Ref<QueryResult> andR = a->And(b), orR = a->Or(b), notR = a->Not();
    int ca = 0, co = 0, cn = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(andR->contains(100 + i), sa[i] && sb[i]);
        EXPECT_EQ(orR->contains(100 + i), sa[i] || sb[i]);
        EXPECT_EQ(notR->contains(100 + i), !sa[i]);
        ca += sa[i] && sb[i];
        co += sa[i] || sb[i];
        cn += !sa[i];
    }
    EXPECT_EQ(andR->count(), ca);
    EXPECT_EQ(orR->count(), co);
    EXPECT_EQ(notR->count(), cn);
    // Inputs are untouched and the answers have arrays of their own.
    EXPECT_FALSE(andR->bits.sharesWith(a->bits));
    // A set joined with its complement gives the whole entity, which would fail if the calls above
    // had changed a.
    EXPECT_EQ(a->Or(a->Not())->count(), n);
}

TEST(QueryResult, AndWithCountIgnoresSpareBits)
{
    // 1003 elements: the last byte has five spare bits, which Not() sets.
    for (const int n : {0, 1, 7, 8, 9, 64, 1003}) {
        Ref<Entity> e = entityOf(n);
        Ref<QueryResult> a = emptyOf(e), b = emptyOf(e);
        int expected = 0;
        for (int i = 0; i < n; ++i) {
            // a and b receive the ids that are not wanted, so Not() yields the wanted sets with
            // their spare bits set. For n = 9 the common positions are 2, 4 and 8, so 3 is
            // expected. For 1003, counting the spare bits as well would give 5 too many.
            const bool inA = i % 3 != 0, inB = i % 2 == 0;
            if (!inA)
                a->add(100 + i);
            if (!inB)
                b->add(100 + i);
            expected += inA && inB;
        }
        int fused = -1;
        Ref<QueryResult> r = a->Not()->And(b->Not(), &fused);
        EXPECT_EQ(fused, expected) << n;
        EXPECT_EQ(r->count(), expected) << n;
        EXPECT_EQ(a->Not()->And(b->Not())->count(), expected) << n;
    }
}

TEST(QueryResult, ResultsOverOneArrayShareBits)
{
    Ref<Entity> e = entityOf(10);
    // Copies of an Array refer to the same storage, so a result changes the array it was built
    // over and the other results on it.
    Array<unsigned char> bits(2);
    Ref<QueryResult> a(new QueryResult(e, bits));
    Ref<QueryResult> b(new QueryResult(e, bits));
    a->add(103);
    EXPECT_TRUE(b->contains(103));
}

TEST(QueryResultDeath, CombiningDifferentEntitiesStops)
{
    // Both entities have equal number, name and ids and would pass equals(). And and Or require
    // the same entity object, so they stop here.
    Ref<Entity> e1(new Entity(1, QStringLiteral("same"), ints({1, 2})));
    Ref<Entity> e2(new Entity(1, QStringLiteral("same"), ints({1, 2})));
    Ref<QueryResult> a = emptyOf(e1), b = emptyOf(e2);
    EXPECT_DEATH(a->And(b), "\\[QueryResult::And\\] in-compatible entities");
    EXPECT_DEATH(a->Or(b), "\\[QueryResult::Or\\] in-compatible entities");
}
