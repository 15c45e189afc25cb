// The byte transform itself: known vectors and the fast path against the
// one-byte-at-a-time reference.
#include "storage/sql/pagecipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using zvn::sql::CipherKey;
using zvn::sql::transformPage;

namespace {

std::vector<unsigned char> somePage(int size, unsigned seed)
{
    std::vector<unsigned char> page(size);
    std::mt19937 gen(seed);
    for (auto& b : page)
        b = static_cast<unsigned char>(gen());
    return page;
}

} // namespace

TEST(PageTransform, OneByteKeyComplementsByteXorKey)
{
    const unsigned char key = 0x5A;
    auto page = somePage(1024, 1);
    const auto plain = page;
    transformPage(page.data(), 1024, &key, 1);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(page[i], static_cast<unsigned char>(~(plain[i] ^ key))) << i;
    // A zero page under key 0x00 becomes all 0xFF.
    std::vector<unsigned char> zeros(512, 0);
    const unsigned char zeroKey = 0;
    transformPage(zeros.data(), 512, &zeroKey, 1);
    EXPECT_EQ(std::count(zeros.begin(), zeros.end(), 0xFF), 512);
}

TEST(PageTransform, ThreeLetterKeyCyclesByPositionInPage)
{
    std::vector<unsigned char> page(4096, 0);
    transformPage(page.data(), 4096, "QKR", 3);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(page[i], static_cast<unsigned char>(~"QKR"[i % 3])) << i;
    // "SQLite format 3" no longer shows on page 1.
    std::vector<unsigned char> header(100, 0);
    std::memcpy(header.data(), "SQLite format 3", 16);
    transformPage(header.data(), 100, "QKR", 3);
    EXPECT_EQ(header[0], static_cast<unsigned char>(~('S' ^ 'Q')));
    EXPECT_EQ(header[1], static_cast<unsigned char>(~('Q' ^ 'K')));
    EXPECT_EQ(header[2], static_cast<unsigned char>(~('L' ^ 'R')));
    EXPECT_EQ(header[3], static_cast<unsigned char>(~('i' ^ 'Q')));
    EXPECT_NE(std::memcmp(header.data(), "SQLite format 3", 15), 0);
}

TEST(PageTransform, PageSizesAgreeOnTheirCommonPrefix)
{
    auto small = somePage(4096, 7);
    auto large = small;
    transformPage(small.data(), 1024, "QKR", 3);
    transformPage(large.data(), 4096, "QKR", 3);
    EXPECT_EQ(std::memcmp(small.data(), large.data(), 1024), 0);
}

TEST(PageTransform, IsItsOwnInverse)
{
    const auto plain = somePage(2048, 3);
    auto page = plain;
    transformPage(page.data(), 2048, "QKR", 3);
    EXPECT_NE(page, plain);
    transformPage(page.data(), 2048, "QKR", 3);
    EXPECT_EQ(page, plain);
}

// The keyed stream must give the reference result for any run of bytes,
// whatever its offset in the file and however it crosses page boundaries.
TEST(CipherKeyStream, MatchesReferenceForRunsAcrossPages)
{
    struct Case {
        const char* key;
        int keyLength;
        int pageSize;
        long long offset;
        int length;
    };
    const Case cases[] = {
        {"QKR", 3, 1024, 0, 100},         // the header read
        {"QKR", 3, 1024, 24, 16},         // the change counter read
        {"QKR", 3, 1024, 1024 * 5, 1024}, // one whole page
        {"QKR", 3, 4096, 4096, 3 * 4096}, // several pages in one buffer
        {"QKR", 3, 512, 700, 2000},       // unaligned, across pages
        {"k", 1, 65536, 65536 * 3, 65536}, {"a long key of seventeen", 23, 4096, 8192, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " page " << c.pageSize << " at " << c.offset);
        const CipherKey key(c.key, c.keyLength);
        // Reference: whole pages one by one, then cut out the run.
        const long long firstPage = c.offset / c.pageSize;
        const long long lastPage = (c.offset + c.length - 1) / c.pageSize;
        auto file = somePage(static_cast<int>((lastPage + 1) * c.pageSize), 11);
        const auto plainFile = file;
        for (long long p = firstPage; p <= lastPage; ++p)
            transformPage(file.data() + p * c.pageSize, c.pageSize, c.key, c.keyLength);
        std::vector<unsigned char> run(plainFile.begin() + c.offset, plainFile.begin() + c.offset + c.length);
        std::vector<unsigned char> out(c.length);
        key.transformPages(out.data(), run.data(), run.size(), c.offset, c.pageSize);
        ASSERT_EQ(0, std::memcmp(out.data(), file.data() + c.offset, c.length));
        // In place gives the same.
        key.transformPages(run.data(), run.data(), run.size(), c.offset, c.pageSize);
        ASSERT_EQ(run, out);
    }
}

TEST(CipherKeyStream, ByteStreamUsesFilePositions)
{
    const CipherKey key("QKR", 3);
    const auto plain = somePage(200000, 5);
    std::vector<unsigned char> whole(plain.size());
    key.transformStream(whole.data(), plain.data(), plain.size(), 0);
    for (std::size_t i = 0; i < plain.size(); i += 997)
        ASSERT_EQ(whole[i], static_cast<unsigned char>(~(plain[i] ^ "QKR"[i % 3]))) << i;
    // Pieces written at their own offsets give the same bytes as one write.
    std::vector<unsigned char> pieces(plain.size());
    for (std::size_t at = 0; at < plain.size();) {
        const std::size_t n = std::min<std::size_t>(plain.size() - at, 4100 + at % 37);
        key.transformStream(pieces.data() + at, plain.data() + at, n, static_cast<long long>(at));
        at += n;
    }
    EXPECT_EQ(pieces, whole);
}

TEST(HeaderPageSize, ReadsValidSizesOnly)
{
    struct Case {
        unsigned char hi, lo;
        int expected;
    };
    const Case cases[] = {{0x10, 0x00, 4096}, {0x04, 0x00, 1024}, {0x00, 0x01, 65536}, {0x02, 0x00, 512},
                          {0x01, 0x00, 0},    {0x10, 0x01, 0},    {0xFF, 0xFF, 0}};
    for (const Case& c : cases) {
        unsigned char header[100] = {};
        header[16] = c.hi;
        header[17] = c.lo;
        EXPECT_EQ(zvn::sql::headerPageSize(header), c.expected) << int(c.hi) << "," << int(c.lo);
    }
}
