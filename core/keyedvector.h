#pragma once
// Large tables held as one vector of entries sorted by key, where a map would
// spend a node an entry: built by appending, then ordered once.
#include <algorithm>
#include <utility>
#include <vector>

namespace keyed {

// Of each run of entries with equal keys in a vector ordered by key, only the
// last stays: the one a map's insert would have kept.
template <typename T, typename Key> void keepLast(std::vector<T>& v, Key key)
{
    size_t kept = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i + 1 < v.size() && key(v[i + 1]) == key(v[i]))
            continue;
        if (kept != i)
            v[kept] = std::move(v[i]);
        ++kept;
    }
    v.resize(kept);
    v.shrink_to_fit();
}

// Entries in the order added, sorted by key, one a key as keepLast leaves them.
template <typename T, typename Key> void sortKeepingLast(std::vector<T>& v, Key key)
{
    std::stable_sort(v.begin(), v.end(), [&key](const T& a, const T& b) { return key(a) < key(b); });
    keepLast(v, key);
}

// The entry of a key in a vector so made (const or not), or null.
template <typename Vector, typename Key, typename K> auto find(Vector& v, Key key, const K& k) -> decltype(v.data())
{
    const auto it = std::lower_bound(v.begin(), v.end(), k, [&key](const auto& e, const K& x) { return key(e) < x; });
    return it != v.end() && key(*it) == k ? &*it : nullptr;
}

} // namespace keyed
