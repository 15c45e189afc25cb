#include "query/engine/idlookup.h"

#include <gtest/gtest.h>

#include <vector>

// Every id's position against a plain scan of the ids (the last position of a
// repeated id), and the ids around them absent, whichever table the ids get.
TEST(IdLookup, FindsThePositionAPlainScanFinds)
{
    const std::vector<std::vector<int>> cases = {
        {},
        {7},
        {5, 6, 7, 8},       // runs on by one
        {-3, -2, -1, 0, 1}, // through zero
        {5, 6, 8, 9},       // a gap
        {9, 8, 7},          // descending
        {3, 4, 3, 5},       // repeated
        {1, 2000000, 3},    // sparse
        {2147483646, 2147483647},
        {1, 2000000, 1},                  // sparse, repeated
        {-2147483647 - 1, 0, 2147483647}, // sparse, both ends
    };
    // Sparse ids that share their low bits, with repeats: long probes in
    // the hash table.
    std::vector<int> shared;
    for (int i = 0; i < 3000; ++i)
        shared.push_back((i % 2000) * 65536 + 1024);
    // Sparse ids in a random order.
    std::vector<int> scattered;
    quint32 x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        scattered.push_back(int(x) / 7);
    }
    std::vector<std::vector<int>> all = cases;
    all.push_back(shared);
    all.push_back(scattered);
    for (const std::vector<int>& ids : all) {
        Array<int> array(int(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            array[int(i)] = ids[i];
        IdLookup lookup;
        lookup.build(array);
        std::vector<int> probes(ids);
        for (int id : ids)
            for (int d : {-1, 1})
                if ((d < 0 && id > -2147483647) || (d > 0 && id < 2147483647))
                    probes.push_back(id + d);
        probes.push_back(0);
        for (int probe : probes) {
            int expected = -1;
            for (size_t i = 0; i < ids.size(); ++i)
                if (ids[i] == probe)
                    expected = int(i);
            EXPECT_EQ(lookup.find(probe), expected) << "id " << probe << " of " << testing::PrintToString(ids);
        }
    }
}
