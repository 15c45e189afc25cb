#include "plainloopv3.h"

#include <cstdint>

bool plainLoopV3Runs()
{
#if defined(ZVN_PLAIN_V3) && defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma")
           && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

// 64-bit words through restrict pointers; the compiler vectorises them.
int plainAndCountV3(const unsigned char* a, const unsigned char* b, int n, unsigned char* out)
{
    const int words = n / 8;
    const std::uint64_t* __restrict x = reinterpret_cast<const std::uint64_t*>(a);
    const std::uint64_t* __restrict y = reinterpret_cast<const std::uint64_t*>(b);
    std::uint64_t* __restrict r = reinterpret_cast<std::uint64_t*>(out);
    int total = 0;
    for (int i = 0; i < words; ++i) {
        r[i] = x[i] & y[i];
        total += __builtin_popcountll(r[i]);
    }
    for (int i = words * 8; i < n; ++i) {
        out[i] = a[i] & b[i];
        total += __builtin_popcount(out[i]);
    }
    return total;
}

void plainOrV3(const unsigned char* a, const unsigned char* b, int n, unsigned char* out)
{
    const int words = n / 8;
    const std::uint64_t* __restrict x = reinterpret_cast<const std::uint64_t*>(a);
    const std::uint64_t* __restrict y = reinterpret_cast<const std::uint64_t*>(b);
    std::uint64_t* __restrict r = reinterpret_cast<std::uint64_t*>(out);
    for (int i = 0; i < words; ++i)
        r[i] = x[i] | y[i];
    for (int i = words * 8; i < n; ++i)
        out[i] = a[i] | b[i];
}

void plainNotV3(const unsigned char* a, int n, unsigned char* out)
{
    const int words = n / 8;
    const std::uint64_t* __restrict x = reinterpret_cast<const std::uint64_t*>(a);
    std::uint64_t* __restrict r = reinterpret_cast<std::uint64_t*>(out);
    for (int i = 0; i < words; ++i)
        r[i] = ~x[i];
    for (int i = words * 8; i < n; ++i)
        out[i] = (unsigned char)~a[i];
}
