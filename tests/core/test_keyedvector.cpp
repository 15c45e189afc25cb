#include "core/keyedvector.h"

#include <QMap>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Sorted and cut to one entry a key as a map's inserts in the same order
// leave it, and found as the map finds.
TEST(KeyedVector, KeepsWhatAMapsInsertsKeep)
{
    const std::vector<std::vector<std::pair<int, int>>> cases = {
        {},
        {{5, 1}},
        {{3, 1}, {1, 2}, {2, 3}},
        {{2, 1}, {2, 2}, {1, 3}, {2, 4}, {1, 5}},
        {{-1, 1}, {7, 2}, {-1, 3}, {7, 4}, {7, 5}, {0, 6}},
    };
    const auto keyOf = [](const std::pair<int, int>& e) { return e.first; };
    for (const auto& added : cases) {
        QMap<int, int> map;
        for (const auto& e : added)
            map.insert(e.first, e.second);
        std::vector<std::pair<int, int>> v = added;
        keyed::sortKeepingLast(v, keyOf);
        ASSERT_EQ(int(v.size()), map.size());
        int i = 0;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it, ++i)
            EXPECT_EQ(v[size_t(i)], std::make_pair(it.key(), it.value()));
        for (int k = -2; k <= 8; ++k) {
            const std::pair<int, int>* found = keyed::find(v, keyOf, k);
            EXPECT_EQ(found != nullptr, map.contains(k)) << k;
            if (found)
                EXPECT_EQ(found->second, map.value(k)) << k;
        }
    }
}
