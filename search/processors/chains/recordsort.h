#pragma once
// In-place quicksort of fixed-size records with a comparison that takes user
// data; not stable. The duals table relies on its exact order among records
// that compare equal only through the pair that both fields decide.
#include <cstddef>

using RecordCompare = int (*)(void* userData, const void* a, const void* b);

void qsortWithData(void* base, std::size_t count, std::size_t size, RecordCompare compare, void* userData);
