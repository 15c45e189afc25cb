/*
 * Checks relations stored as three arrays: the first ids with one row each, the targets of the
 * rows end to end, and the offset at which each row starts. buildAdjacencyFromPairs makes the
 * arrays from two parallel lists, and a Relation over them answers by id, as a bit set through
 * Query or as ids through getTargets and its filtered forms. Inverse swaps the two sides into a
 * new relation.
 */
#include "query/engine/relation.h"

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

// Row 5 leads to 100 and 101, row 7 to 100, and row 9 to 102 and 100; 8 is an element without a
// row. The second entity is out of numeric order, so 102, 100 and 101 have positions 0, 1 and 2,
// which shows whether an answer follows elements or targets.
struct Example {
    Ref<Entity> first{new Entity(1, QStringLiteral("f"), ints({5, 7, 9, 8}))};
    Ref<Entity> second{new Entity(2, QStringLiteral("s"), ints({102, 100, 101}))};
    Ref<Relation> relation;

    Example()
    {
        Array<int> f, t, o;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a constructor.
        EXPECT_TRUE(Relation::buildAdjacencyFromPairs(ints({5, 5, 7, 9, 9}), ints({100, 101, 100, 102, 100}), f, t, o));
        relation = Ref<Relation>(new Relation(1, QStringLiteral("f-s"), first, second, f, t, o));
    }
};

} // namespace

TEST(Relation, ArraysFromPairs)
{
    Example x;
    EXPECT_EQ(vec(x.relation->firstIds), (std::vector<int>{5, 7, 9}));
    EXPECT_EQ(vec(x.relation->targets), (std::vector<int>{100, 101, 100, 102, 100}));
    // Offsets hold starts with no closing entry, so the last row ends where the targets do: row 2
    // runs from 3 to 5 and has two.
    EXPECT_EQ(vec(x.relation->offsets), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(x.relation->rowOf(5), 0);
    EXPECT_EQ(x.relation->rowOf(7), 1);
    EXPECT_EQ(x.relation->rowOf(9), 2);
    EXPECT_EQ(x.relation->rowOf(8), -1);
    EXPECT_EQ(x.relation->rowTargetCount(2), 2);
    EXPECT_EQ(x.relation->targetCount(5), 2);
    EXPECT_EQ(x.relation->targetCount(8), 0);
}

TEST(Relation, QueryBytesAndMembers)
{
    Example x;
    Ref<QueryResult> r = x.relation->Query(ints({5, 8}));
    ASSERT_EQ(r->bits.size(), 1);
    // 100 and 101 are at positions 1 and 2 of the second entity, so bits 1 and 2 give 0x06. The 8
    // has no row and adds nothing.
    EXPECT_EQ(r->bits[0], 0x06);
    EXPECT_EQ(vec(r->toArray()), (std::vector<int>{100, 101}));
    EXPECT_TRUE(r->entity == x.second);

    EXPECT_EQ(x.relation->Query(ints({}))->count(), 0);
    EXPECT_EQ(x.relation->Query(ints({5, 5}))->bits[0], x.relation->Query(ints({5}))->bits[0]);
    // Element order of the second entity, not the order reached.
    EXPECT_EQ(vec(x.relation->Query(ints({9, 5}))->toArray()), (std::vector<int>{102, 100, 101}));
}

TEST(Relation, QuerySkipsTargetsThatAreNoElements)
{
    Ref<Entity> first(new Entity(1, QStringLiteral("f"), ints({1})));
    Ref<Entity> second(new Entity(2, QStringLiteral("s"), ints({10, 11})));
    Ref<Relation> r(new Relation(1, QStringLiteral("r"), first, second, ints({1}), ints({99, 11, 12}), ints({0})));
    EXPECT_EQ(vec(r->Query(ints({1}))->toArray()), (std::vector<int>{11}));
}

TEST(Relation, InverseListsOldRowsDescending)
{
    Example x;
    Ref<Relation> inv = x.relation->Inverse(4, QStringLiteral("s-f"));
    EXPECT_EQ(vec(inv->firstIds), (std::vector<int>{100, 101, 102}));
    EXPECT_EQ(vec(inv->offsets), (std::vector<int>{0, 3, 4}));
    // 100 was reached from rows 5, 7 and 9 and now lists them last row first, as 9, 7, 5. With 101
    // and 102 reached once each, the starts are 0, 3 and 4.
    EXPECT_EQ(vec(inv->targets), (std::vector<int>{9, 7, 5, 5, 9}));
    EXPECT_EQ(vec(inv->getTargets(100)), (std::vector<int>{9, 7, 5}));
    EXPECT_TRUE(inv->first == x.second);
    EXPECT_TRUE(inv->second == x.first);
    EXPECT_EQ(inv->number, 4);
    EXPECT_EQ(inv->name, QStringLiteral("s-f"));
}

TEST(Relation, EmptyRelation)
{
    Example x;
    Array<int> f, t, o;
    ASSERT_TRUE(Relation::buildAdjacencyFromPairs(ints({}), ints({}), f, t, o));
    Ref<Relation> r(new Relation(2, QStringLiteral("e"), x.first, x.second, f, t, o));
    EXPECT_EQ(r->firstIds.size() + r->targets.size() + r->offsets.size(), 0);
    EXPECT_EQ(r->Query(ints({5, 7}))->count(), 0);
    EXPECT_EQ(r->getTargets(5).size(), 0);
    Ref<Relation> inv = r->Inverse(3, QStringLiteral("ei"));
    EXPECT_EQ(inv->firstIds.size() + inv->targets.size(), 0);
}

TEST(Relation, ReturningFirstIdKeepsLaterRow)
{
    Array<int> f, t, o;
    // A new row opens when the first id differs from the one before, so pairs have to come grouped
    // by first id. Here 5 gets rows 0 and 2; the look-up finds row 2, and 100 can't be reached by
    // id.
    Relation::buildAdjacencyFromPairs(ints({5, 7, 5}), ints({100, 101, 102}), f, t, o);
    EXPECT_EQ(vec(f), (std::vector<int>{5, 7, 5}));
    Example x;
    Ref<Relation> r(new Relation(2, QStringLiteral("r"), x.first, x.second, f, t, o));
    EXPECT_EQ(r->rowOf(5), 2);
    EXPECT_EQ(vec(r->getTargets(5)), (std::vector<int>{102}));
}

TEST(Relation, MismatchedPairsGiveEmptyArrays)
{
    // The outputs start out filled, so the sizes below show that a refusal empties them.
    Array<int> f = ints({1}), t = ints({1}), o = ints({1});
    EXPECT_FALSE(Relation::buildAdjacencyFromPairs(ints({1, 2, 3}), ints({1, 2}), f, t, o));
    EXPECT_EQ(f.size() + t.size() + o.size(), 0);
}

TEST(Relation, FilteredTargets)
{
    Example x;
    Ref<QueryResult> filter(new QueryResult(x.second, Array<unsigned char>(1)));
    filter->add(100);
    // Row 9 is (102, 100); row 5 is (100, 101).
    EXPECT_EQ(x.relation->countTargetsIn(9, filter), 1);
    EXPECT_EQ(vec(x.relation->getTargetsIn(9, filter)), (std::vector<int>{100}));
    EXPECT_EQ(vec(x.relation->getTargetsIn(9, Ref<QueryResult>())), vec(x.relation->getTargets(9)));
    EXPECT_EQ(x.relation->countTargetsIn(8, filter), 0);

    filter->add(101);
    Array<int> out(3);
    // Both 100 and 101 pass the filter, but writing starts at slot 2 of 3, so the copy stops after
    // one and returns the number written. Starting at 3, the very end, gives 0.
    EXPECT_EQ(x.relation->copyTargetsIn(5, out, 2, filter), 1); // room for one
    EXPECT_EQ(vec(out), (std::vector<int>{0, 0, 100}));
    EXPECT_EQ(x.relation->copyTargetsIn(5, out, 3, filter), 0);
    Array<int> all(4);
    EXPECT_EQ(x.relation->copyTargets(9, all, 1), 2);
    EXPECT_EQ(vec(all), (std::vector<int>{0, 102, 100, 0}));
}

TEST(RelationDeath, DeletedRelationStops)
{
    Example x;
    x.relation->markDeleted();
    // Each death test runs in its own child process, so the relation is still there for the next
    // one.
    EXPECT_DEATH(x.relation->Query(ints({5})), "\\[Realtion::Query\\] Relation marked as deleted");
    EXPECT_DEATH(x.relation->Inverse(9, QStringLiteral("i")), "\\[Relation::Inverse\\] Object marked as deleted");
}
