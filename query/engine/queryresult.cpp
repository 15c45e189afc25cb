#include "query/engine/queryresult.h"

#include <QtEndian>

#include <cstring>

namespace {

// Four 64-bit words at a time in one vector (a GCC/Clang extension: one AVX2
// register where the processor has it, two SSE2 registers elsewhere), then the
// rest byte by byte. The layout stays the byte layout of the bit set:
// little-endian words keep bit p at p mod 64.
typedef quint64 Words4 __attribute__((vector_size(32)));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZVN_BITSET_CLONES __attribute__((target_clones("arch=x86-64-v3", "popcnt", "default")))
#else
#define ZVN_BITSET_CLONES
#endif

enum class Combine { And, Or };

// The operator inside each clone (a function of its own would carry 32-byte
// vectors across a call compiled without AVX).
#define ZVN_COMBINE(x, y) (How == Combine::And ? ((x) & (y)) : ((x) | (y)))

// With WithCount the set bits of the output are counted in the same pass, so a
// caller that wants both reads the operands once. A fresh output block never
// overlaps its operands.
template <bool WithCount, Combine How>
ZVN_BITSET_CLONES int combine(const unsigned char* __restrict a, const unsigned char* __restrict b,
                              unsigned char* __restrict out, int n)
{
    int total = 0;
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        Words4 x, y;
        std::memcpy(&x, a + i, 32);
        std::memcpy(&y, b + i, 32);
        const Words4 r = ZVN_COMBINE(x, y);
        std::memcpy(out + i, &r, 32);
        if (WithCount)
            total += __builtin_popcountll(r[0]) + __builtin_popcountll(r[1]) + __builtin_popcountll(r[2])
                     + __builtin_popcountll(r[3]);
    }
    for (; i < n; ++i) {
        out[i] = (unsigned char)ZVN_COMBINE(a[i], b[i]);
        if (WithCount)
            total += __builtin_popcount(out[i]);
    }
    return total;
}
#undef ZVN_COMBINE

ZVN_BITSET_CLONES void invert(const unsigned char* __restrict a, unsigned char* __restrict o, int n)
{
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        Words4 x;
        std::memcpy(&x, a + i, 32);
        x = ~x;
        std::memcpy(o + i, &x, 32);
    }
    for (; i < n; ++i)
        o[i] = (unsigned char)~a[i];
}

} // namespace

// Set bits of a byte block; a hardware popcount where the processor has one.
ZVN_BITSET_CLONES int countSetBits(const unsigned char* p, int n)
{
    int total = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        total += __builtin_popcountll(w);
    }
    for (; i < n; ++i)
        total += __builtin_popcount(p[i]);
    return total;
}

QueryResult::QueryResult(const Ref<Entity>& entity, const Array<unsigned char>& bits)
    : bits(bits), elementCount(entity.isNull() ? 0 : entity->elementCount()), entity(entity)
{
}

QueryResult::~QueryResult() = default;

bool QueryResult::isElement(int id) const
{
    return entity->indexOf(id) >= 0;
}

bool QueryResult::contains(int id) const
{
    const int p = entity->indexOf(id);
    if (p < 0)
        return false;
    return bits[p >> 3] & (1u << (p & 7));
}

bool QueryResult::add(int id)
{
    const int p = entity->indexOf(id);
    if (p < 0)
        return false;
    bits[p >> 3] |= (unsigned char)(1u << (p & 7));
    return true;
}

bool QueryResult::remove(int id)
{
    const int p = entity->indexOf(id);
    if (p < 0)
        return false;
    bits[p >> 3] &= (unsigned char)~(1u << (p & 7));
    return true;
}

int QueryResult::addList(const QList<int>& ids)
{
    int n = 0;
    for (int id : ids)
        n += add(id) ? 1 : 0;
    return n;
}

int QueryResult::addArray(const Array<int>& ids)
{
    int n = 0;
    for (int i = 0; i < ids.size(); ++i)
        n += add(ids.data()[i]) ? 1 : 0;
    return n;
}

int QueryResult::removeArray(const Array<int>& ids)
{
    int n = 0;
    for (int i = 0; i < ids.size(); ++i)
        n += remove(ids.data()[i]) ? 1 : 0;
    return n;
}

void QueryResult::clearSpareBits()
{
    clearSpareBits(bits.data(), bits.size(), elementCount);
}

int QueryResult::count()
{
    const int n = bits.size();
    if (n == 0)
        return 0;
    clearSpareBits();
    return countSetBits(bits.data(), n);
}

Array<int> QueryResult::toArray()
{
    const int m = count();
    Array<int> out(m);
    if (m == 0)
        return out;
    const unsigned char* p = bits.data();
    const int n = bits.size();
    const int* ids = entity->ids.data();
    const int idCount = entity->ids.size();
    int* o = out.data();
    int k = 0;
    int i = 0;
    for (; i + 8 <= n && k < m; i += 8) {
        // Little-endian load: bit p of the word is position 8i + p on any host.
        quint64 w = qFromLittleEndian<quint64>(p + i);
        while (w && k < m) {
            const int pos = i * 8 + __builtin_ctzll(w);
            if (pos >= idCount)
                qFatal("[Array::operator[]] Argument out of range");
            o[k++] = ids[pos];
            w &= w - 1;
        }
    }
    for (; i < n && k < m; ++i) {
        unsigned int b = p[i];
        while (b && k < m) {
            const int pos = i * 8 + __builtin_ctz(b);
            if (pos >= idCount)
                qFatal("[Array::operator[]] Argument out of range");
            o[k++] = ids[pos];
            b &= b - 1;
        }
    }
    return out;
}

void QueryResult::clear()
{
    if (bits.size() > 0)
        std::memset(bits.data(), 0, size_t(bits.size()));
}

void QueryResult::clearSpareBits(unsigned char* block, int byteCount, int elementCount)
{
    const int spare = elementCount % 8;
    if (spare && byteCount > 0)
        block[byteCount - 1] &= (unsigned char)(0xFF >> (8 - spare));
}

Ref<QueryResult> QueryResult::And(const Ref<QueryResult>& other) const
{
    return And(other, nullptr);
}

Ref<QueryResult> QueryResult::And(const Ref<QueryResult>& other, int* setCount) const
{
    if (entity.get() != other->entity.get())
        qFatal("[QueryResult::And] in-compatible entities");
    const int n = bits.size();
    if (other->bits.size() < n)
        qFatal("[Array::operator[]] Argument out of range");
    Array<unsigned char> out(n, Array<unsigned char>::Uninitialized());
    if (!setCount) {
        combine<false, Combine::And>(bits.data(), other->bits.data(), out.data(), n);
        return Ref<QueryResult>(new QueryResult(entity, out));
    }
    int total = combine<true, Combine::And>(bits.data(), other->bits.data(), out.data(), n);
    if (n > 0) {
        // The spare bits of the last byte stand for nothing: count without them.
        unsigned char& last = out.data()[n - 1];
        total -= __builtin_popcount(last);
        clearSpareBits(out.data(), n, elementCount);
        total += __builtin_popcount(last);
    }
    *setCount = total;
    return Ref<QueryResult>(new QueryResult(entity, out));
}

Ref<QueryResult> QueryResult::Or(const Ref<QueryResult>& other) const
{
    if (entity.get() != other->entity.get())
        qFatal("[QueryResult::Or] in-compatible entities");
    const int n = bits.size();
    if (other->bits.size() < n)
        qFatal("[Array::operator[]] Argument out of range");
    Array<unsigned char> out(n, Array<unsigned char>::Uninitialized());
    combine<false, Combine::Or>(bits.data(), other->bits.data(), out.data(), n);
    return Ref<QueryResult>(new QueryResult(entity, out));
}

Ref<QueryResult> QueryResult::Not() const
{
    const int n = bits.size();
    Array<unsigned char> out(n, Array<unsigned char>::Uninitialized());
    invert(bits.data(), out.data(), n);
    return Ref<QueryResult>(new QueryResult(entity, out));
}
