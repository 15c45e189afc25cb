/*
 * Sorts an array of equally sized records in place, passing the caller's data to each comparison.
 * It is a quicksort with its own stack that finishes short ranges by selection. Records are moved
 * byte by byte, so they must be plain data, and equal records may change their order.
 */
#include "search/processors/chains/recordsort.h"

namespace {

void swapRecords(char* a, char* b, std::size_t size)
{
    if (a == b)
        return;
    for (std::size_t i = 0; i < size; ++i) {
        const char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

} // namespace

void qsortWithData(void* base, std::size_t count, std::size_t size, RecordCompare compare, void* userData)
{
    // Also protects the arithmetic below: a count of 0 would wrap in count - 1, and a size of 0
    // would divide by zero.
    if (count < 2 || size == 0 || !compare || !base)
        return;
    // Ranges still to sort; the larger half is pushed, so 30 entries cover any count.
    char* lowStack[30];
    char* highStack[30];
    int depth = 0;
    auto cmp = [&](const char* a, const char* b) { return compare(userData, a, b); };

    char* lo = static_cast<char*>(base);
    char* hi = lo + size * (count - 1);
    for (;;) {
        const std::size_t k = std::size_t(hi - lo) / size + 1;
        if (k <= 8) {
            // Short ranges by selection: the greatest to the end, again and again.
            while (hi > lo) {
                char* max = lo;
                for (char* p = lo + size; p <= hi; p += size) {
                    if (cmp(p, max) > 0)
                        max = p;
                }
                swapRecords(max, hi, size);
                hi -= size;
            }
        } else {
            // Puts the first, middle and last records in order, so the middle one is the median of
            // the three and serves as pivot.
            char* mid = lo + (k / 2) * size;
            if (cmp(lo, mid) > 0)
                swapRecords(lo, mid, size);
            if (cmp(lo, hi) > 0)
                swapRecords(lo, hi, size);
            if (cmp(mid, hi) > 0)
                swapRecords(mid, hi, size);

            char* low = lo;
            char* high = hi;
            for (;;) {
                // Scans up to the pivot, then on from behind it, so the pivot is never compared
                // with itself.
                if (mid > low) {
                    do {
                        low += size;
                    } while (low < mid && cmp(low, mid) <= 0);
                }
                if (mid <= low) {
                    do {
                        low += size;
                    } while (low <= hi && cmp(low, mid) <= 0);
                }
                do {
                    high -= size;
                } while (high > mid && cmp(high, mid) > 0);
                // Once the scans have crossed, records up to high are not greater than the pivot
                // and those from low on are greater.
                if (high < low)
                    break;
                swapRecords(low, high, size);
                if (mid == high)
                    mid = low; // follow the pivot record
            }

            // Leave the records equal to the pivot out of both ranges.
            high += size;
            // Nine equal records end with high at lo and low past hi, so one pass finishes them.
            if (mid < high) {
                do {
                    high -= size;
                } while (high > mid && cmp(high, mid) == 0);
            }
            if (mid >= high) {
                do {
                    high -= size;
                } while (high > lo && cmp(high, mid) == 0);
            }

            // The smaller part is sorted next, and a part of one record is dropped as done.
            if (high - lo >= hi - low) {
                if (lo < high) {
                    lowStack[depth] = lo;
                    highStack[depth] = high;
                    ++depth;
                }
                if (low < hi) {
                    lo = low;
                    continue;
                }
            } else {
                if (low < hi) {
                    lowStack[depth] = low;
                    highStack[depth] = hi;
                    ++depth;
                }
                if (lo < high) {
                    hi = high;
                    continue;
                }
            }
        }
        if (depth == 0)
            return;
        --depth;
        lo = lowStack[depth];
        hi = highStack[depth];
    }
}
