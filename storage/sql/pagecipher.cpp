#include "storage/sql/pagecipher.h"

#include <algorithm>
#include <cstring>

namespace zvn::sql {

namespace {

constexpr std::size_t kMaxPage = 65536;

// out = in ^ ks, a word at a time: this runs for every page read and written.
inline void xorRun(unsigned char* out, const unsigned char* in, const unsigned char* ks, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, in + i, 8);
        std::memcpy(&b, ks + i, 8);
        a ^= b;
        std::memcpy(out + i, &a, 8);
    }
    for (; i < n; ++i)
        out[i] = in[i] ^ ks[i];
}

} // namespace

CipherKey::CipherKey(const void* key, int length)
    : m_key(static_cast<const unsigned char*>(key), static_cast<const unsigned char*>(key) + std::max(length, 0))
{
    if (m_key.empty())
        m_key.push_back(0);
    const std::size_t n = m_key.size();
    const std::size_t period = n * ((kMaxPage + n - 1) / n);
    m_stream.resize(period);
    for (std::size_t i = 0; i < period; ++i)
        m_stream[i] = static_cast<unsigned char>(~m_key[i % n]);
}

void CipherKey::transformPages(unsigned char* out, const unsigned char* in, std::size_t len, std::int64_t offset,
                               int pageSize) const
{
    if (pageSize <= 0 || static_cast<std::size_t>(pageSize) > m_stream.size())
        pageSize = static_cast<int>(kMaxPage);
    std::size_t pos = static_cast<std::size_t>(offset % pageSize);
    while (len > 0) {
        const std::size_t run = std::min(len, static_cast<std::size_t>(pageSize) - pos);
        xorRun(out, in, m_stream.data() + pos, run);
        out += run;
        in += run;
        len -= run;
        pos = 0;
    }
}

void CipherKey::transformStream(unsigned char* out, const unsigned char* in, std::size_t len, std::int64_t offset) const
{
    const std::size_t period = m_stream.size();
    std::size_t pos = static_cast<std::size_t>(offset % static_cast<std::int64_t>(period));
    while (len > 0) {
        const std::size_t run = std::min(len, period - pos);
        xorRun(out, in, m_stream.data() + pos, run);
        out += run;
        in += run;
        len -= run;
        pos = 0;
    }
}

void transformPage(unsigned char* page, int pageSize, const void* key, int length)
{
    const auto* k = static_cast<const unsigned char*>(key);
    for (int i = 0; i < pageSize; ++i)
        page[i] = static_cast<unsigned char>(~(page[i] ^ k[i % length]));
}

int headerPageSize(const unsigned char* header)
{
    int size = (header[16] << 8) | header[17];
    if (size == 1)
        size = 65536;
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0)
        return 0;
    return size;
}

} // namespace zvn::sql
