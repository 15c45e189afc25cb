#pragma once
// The page transform: byte i of a page becomes ~(byte ^ key[i % n]), positions
// starting again at 0 on every page. The same call enciphers and deciphers.
// Journals and temporary files use the same transform by byte position in the
// file instead of in the page.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvn::sql {

class CipherKey {
public:
    // key must hold at least one byte.
    CipherKey(const void* key, int length);

    const std::vector<unsigned char>& bytes() const { return m_key; }

    // buf[0] sits at file offset `offset`; pages are pageSize bytes
    // (512..65536). out may equal in.
    void transformPages(unsigned char* out, const unsigned char* in, std::size_t len, std::int64_t offset,
                        int pageSize) const;
    // Position is the byte offset in the file.
    void transformStream(unsigned char* out, const unsigned char* in, std::size_t len, std::int64_t offset) const;

private:
    std::vector<unsigned char> m_key;
    // ~key repeated; its length is a multiple of the key length and at least
    // the largest page size, so any run of positions is a plain XOR with it.
    std::vector<unsigned char> m_stream;
};

// One page in place, for tools and tests.
void transformPage(unsigned char* page, int pageSize, const void* key, int length);

// A valid SQLite page size from the header bytes 16-17 (1 means 65536), or 0.
int headerPageSize(const unsigned char* header);

} // namespace zvn::sql
