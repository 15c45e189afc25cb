#pragma once
// A subset of one entity's elements as a bit set over element positions:
// position p is bit (p mod 8) of byte (p div 8), bit 0 the least significant.
// Bits at positions >= elementCount in the last byte stand for nothing.
#include "core/array.h"
#include "core/ref.h"
#include "query/engine/entity.h"

#include <QList>

// Set bits of the first `n` bytes of a bit set.
int countSetBits(const unsigned char* bytes, int n);

class QueryResult {
public:
    // Keeps the given array itself: results made over one array share bits.
    QueryResult(const Ref<Entity>& entity, const Array<unsigned char>& bits);
    virtual ~QueryResult();

    static int byteCount(int elementCount) { return elementCount / 8 + (elementCount % 8 ? 1 : 0); }

    bool isElement(int id) const;
    bool contains(int id) const;
    bool add(int id);
    bool remove(int id);
    int addList(const QList<int>& ids);
    int addArray(const Array<int>& ids);
    int removeArray(const Array<int>& ids);

    // Clears the spare bits of the last byte in place, then counts.
    int count();
    Array<int> toArray();
    void clear();

    Ref<QueryResult> And(const Ref<QueryResult>& other) const;
    // The same, with the result's count taken in the same pass.
    Ref<QueryResult> And(const Ref<QueryResult>& other, int* setCount) const;
    Ref<QueryResult> Or(const Ref<QueryResult>& other) const;
    Ref<QueryResult> Not() const;

    // Position-level access for the relation code.
    void setPosition(int position) { bits.data()[position >> 3] |= (unsigned char)(1u << (position & 7)); }
    bool hasPosition(int position) const { return bits.data()[position >> 3] & (1u << (position & 7)); }

    Array<unsigned char> bits;
    qint32 elementCount;
    Ref<Entity> entity;

private:
    void clearSpareBits();
    static void clearSpareBits(unsigned char* block, int byteCount, int elementCount);
};
